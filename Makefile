# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
PRESET ?= default
BUILD  := build/$(PRESET)
BIN    := $(BUILD)/bin

.PHONY: all deps build run test asan install package clean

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

# make install PREFIX=/opt/qm5: the layout of cmake/InstallLayout.cmake below
# the prefix, the settings in /opt/qm5/etc.
ifneq ($(filter install,$(MAKECMDGOALS)),)
ifeq ($(PREFIX),)
$(error make install needs PREFIX=DIR)
endif
endif
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, $(BUILD)/qm5capture_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

asan:
	$(MAKE) test PRESET=asan

clean:
	rm -rf build
