# Shortcuts for ./play.sh and ./test.sh.
.PHONY: play test asan clean
play:
	./play.sh $(ARGS)
test:
	./test.sh
asan:
	BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DBONECRUX_SANITIZE=ON" ./test.sh
clean:
	rm -rf build build-asan
