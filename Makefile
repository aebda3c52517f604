# Shortcuts for ./play.sh and ./test.sh.
.PHONY: play test asan tsan clean
play:
	./play.sh $(ARGS)
test:
	./test.sh
asan:
	BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DBONECRUX_SANITIZE=ON" ./test.sh
# Every test under the thread sanitizer: the ad SDK's worker threads reach the game's
# services, the URL opener reaps on a thread, SDL_mixer mixes on its own, and the game
# tests and the executable run all of them together.
JOBS ?= $(shell nproc)
tsan:
	tools/setup-deps.sh
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBONECRUX_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)
clean:
	rm -rf build build-asan build-tsan
