# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
PRESET ?= default
BUILD  := build/$(PRESET)
BIN    := $(BUILD)/bin

.PHONY: all deps build run test asan install clean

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

# make install PREFIX=/opt/qm5: bin/qm5host, lib/libwin16.so and its window
# back end lib/libwin16-window.so, the video sources lib/libqm5-video.so, the module in
# lib/qm5capture/plugins and the driver settings in share/qm5capture.
ifneq ($(filter install,$(MAKECMDGOALS)),)
ifeq ($(PREFIX),)
$(error make install needs PREFIX=DIR)
endif
endif
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build
