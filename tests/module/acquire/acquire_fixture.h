// The acquisition phases' side of a test: an AcquireRecord with abort and
// progress procedures that record their calls, a temporary folder holding the
// captured bitmap under a name like the one Start makes, and the state Start
// leaves before it opens the file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "acquire/captured_bitmap.h"
#include "acquire/phases.h"
#include "host/result_codes.h"
#include "module_test_support.h"
#include "qm5/plugin_interface.h"

struct HostCalls {
    std::vector<std::pair<LONG, LONG>> progress;  // (done, total) per call
    int abortCalls = 0;
    int abortOnCall = 0;  // 1-based call of abortProc that answers "stop"; 0 never
};

inline HostCalls& hostCalls() {
    static HostCalls calls;
    return calls;
}

inline WORD recordingAbort() {
    HostCalls& calls = hostCalls();
    ++calls.abortCalls;
    return calls.abortCalls == calls.abortOnCall ? 0x0001 : 0xFF00;  // only the low byte counts
}

inline void recordingProgress(LONG done, LONG total) { hostCalls().progress.push_back({done, total}); }

class AcquireTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        hostCalls() = HostCalls{};
        abortProc_ = MakeProcInstance(recordingAbort, 0);
        progressProc_ = MakeProcInstance(recordingProgress, 0);
        record->abortProc = HostAbortProc::fromProc(abortProc_);
        record->progressProc = HostProgressProc::fromProc(progressProc_);
        moduleData.hostBlock = record.far();

        std::string pattern = (std::filesystem::temp_directory_path() / "qm5-phases-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        bmpPath = folder / "QM5A7F2.BMP";
        tmpPath = folder / "QM5A7F2.TMP";

        blocksBefore = win16::testing::liveGlobalBlocks();
        filesBefore = win16::testing::openFiles();
        clearStartState();
    }
    void TearDown() override {
        FreeProcInstance(progressProc_);
        FreeProcInstance(abortProc_);
        std::filesystem::remove_all(folder);
        ModuleTest::TearDown();
    }

    // What Start has done when the capture dialog ends with OK: the first 20
    // bytes of the block cleared, no image size, no data, the BMP name made
    // beside its empty TMP file.
    void clearStartState() {
        std::memset(static_cast<void*>(&moduleData.persistent), 0, 20);
        record->imageSize.v = 0;
        record->imageSize.h = 0;
        record->data = nullptr;
        std::ofstream(tmpPath, std::ios::binary);
        setName(bmpPath.string());
        moduleData.pendingResult = 0x5555;
    }
    void setName(const std::string& name) {
        ASSERT_LT(name.size(), sizeof(moduleData.persistent.tempFileName));
        std::strcpy(moduleData.persistent.tempFileName, name.c_str());
    }
    void writeCaptured(const std::vector<uint8_t>& bytes) {
        std::ofstream out(bmpPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Rows handed over by Continue until it ends the image (or stops), keyed by
    // the image row its rectangle names.
    struct Delivery {
        std::vector<std::vector<uint8_t>> rows;  // by image row, top first
        std::vector<int16_t> order;              // image rows in delivery order
        int16_t result = 0;
        bool ended = false;
    };
    Delivery deliverAll() {
        Delivery d;
        const int16_t height = record->imageSize.v;
        d.rows.resize(height > 0 ? size_t(height) : 0);
        for (int call = 0; call <= height + 1 && !d.ended; ++call) {
            Continue();
            d.result = moduleData.pendingResult;
            if (d.result != resultSuccess) break;
            if (record->data.isNull()) {
                d.ended = true;
                break;
            }
            const int16_t top = record->theRect.top;
            EXPECT_EQ(record->theRect.bottom, top + 1);
            EXPECT_EQ(record->theRect.left, 0);
            EXPECT_EQ(record->theRect.right, record->imageSize.h);
            if (top < 0 || top >= height) {
                ADD_FAILURE() << "row " << top << " outside the image";
                break;
            }
            const BYTE* data = record->data.get();
            d.rows[size_t(top)].assign(data, data + record->rowBytes);
            d.order.push_back(top);
        }
        return d;
    }

    bool fileExists(const std::filesystem::path& p) const { return std::filesystem::exists(p); }

    GlobalRecord<AcquireRecord> record;
    std::filesystem::path folder;
    std::filesystem::path bmpPath;
    std::filesystem::path tmpPath;
    int blocksBefore = 0;
    int filesBefore = 0;

private:
    FARPROC abortProc_{};
    FARPROC progressProc_{};
};
