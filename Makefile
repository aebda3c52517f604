# Shortcuts for ./play.sh and ./test.sh.
.PHONY: play test asan tsan clean
play:
	./play.sh $(ARGS)
test:
	./test.sh
asan:
	BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DBONECRUX_SANITIZE=ON" ./test.sh
# The code that crosses threads (the SDK stand-ins and the services on them) under the
# thread sanitizer.
TSAN_TESTS = '^(MainThreadDispatcher|LocalAdsTest|TrackingConsent|SocialSdk|JsonLinesAnalyticsTest|AdsTest|ConsentAtStartTest|BotAdsTest)\.'
JOBS ?= $(shell nproc)
tsan:
	tools/setup-deps.sh
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBONECRUX_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS) --target eng_sdk_tests game_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R $(TSAN_TESTS)
clean:
	rm -rf build build-asan build-tsan
