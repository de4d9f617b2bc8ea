# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
PRESET ?= default
BUILD  := build/$(PRESET)
BIN    := $(BUILD)/bin

.PHONY: all deps build run test asan clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt CMakePresets.json
	cmake --preset $(PRESET)

build: deps $(BUILD)/build.ninja
	cmake --build --preset $(PRESET)

run: build
	$(BIN)/qm5host acquire -o capture.png

test: build
	ctest --preset $(PRESET)

asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build
