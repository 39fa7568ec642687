# A thin layer over the CMake presets, so that a fresh clone needs one command.
# CI builds with warnings as errors.
PRESET ?= $(if $(CI),ci,dev)

.PHONY: play build test clean

play: build
	./build/$(PRESET)/roachlife

build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET)

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf build
