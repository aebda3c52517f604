# Shortcuts for ./play.sh and ./test.sh.
.PHONY: play test install asan tsan tsan-all tsan-build soak clean
play:
	./play.sh $(ARGS)
test:
	./test.sh
# Builds and installs under PREFIX (default /usr/local; PREFIX=~/.local needs no root).
PREFIX ?= /usr/local
install:
	tools/setup-deps.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS) --target bonecrux bonecrux_icons
	cmake --install build --prefix $(PREFIX)
asan:
	BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DBONECRUX_SANITIZE=ON" ./test.sh
# The thread sanitizer over the code that runs on more than one thread, stopping at its
# first report: the SDK module's tests (the ad network raising its events on its own
# thread; four threads raising 100,000 events each into the dispatcher while the main
# thread drains it) and the game's tests that involve ads and rewards, where those
# events reach the game's services. `make tsan-all` runs every test (the URL opener
# reaps on a thread, SDL_mixer mixes on its own).
JOBS ?= $(shell nproc)
TSAN_TESTS ?= ^(LocalAdsTest|MainThreadDispatcher|JsonLinesAnalyticsTest|TrackingConsent|SocialSdk|AdsTest|AdsOnDayOneTest|AdsAsPlayedTest|ConsentAtStartTest|BotAdsTest|Coins[A-Za-z]*|DailyBonus[A-Za-z]*|RewardsKept[A-Za-z]*|AttackPowers[A-Za-z]*|RunOutcome[A-Za-z]*)\.
tsan-build:
	tools/setup-deps.sh
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBONECRUX_TSAN=ON >/dev/null
tsan: tsan-build
	cmake --build build-tsan -j $(JOBS) --target eng_sdk_tests game_tests
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
tsan-all: tsan-build
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)
# The kill soak (tools/soak/soak.py): SOAK_RUNS runs of the bot on one data directory, each
# killed at a random moment, the clock a day later every 50 runs; about 40 minutes for
# the 10,000 runs. Not part of the tests.
SOAK_RUNS ?= 10000
soak:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS) --target bonecrux
	python3 tools/soak/soak.py --exe build/app/bonecrux --runs $(SOAK_RUNS) --dir build/soak-data \
	  --json build/soak.json
clean:
	rm -rf build build-asan build-tsan
