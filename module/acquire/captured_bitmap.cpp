// The checks of the captured bitmap file. The module delivers only what it can
// deliver exactly: an uncompressed 24-bit file with a 12- or 40-byte header and
// a size that fits the host's 16-bit image size. Anything else is refused with a
// box rather than handed over as a wrong image.
#include "acquire/captured_bitmap.h"

#include "acquire/bitmap_header.h"
#include "device/error_report.h"
#include "host/describe_image.h"
#include "host/locked_memory.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "qm5/plugin_interface.h"

#define bitmapSignature 0x4D42  // "BM" in file order
#define largestDimension 32767L
#define largestColorCount 16383L  // a larger table does not fit a 16-bit size
#define seekFromStart 0

static void Refuse(HFILE file, int16_t code, LPCSTR message, LPCSTR extraText)
{
    _lclose(file);
    moduleData.pendingResult = code;
    ReportError(code, message, extraText);
}

void OpenCapturedBitmap(void)
{
    PersistentBlock* state = &moduleData.persistent;
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(moduleData.hostBlock);
    LPCSTR fileName = state->tempFileName;
    OFSTRUCT fileInfo;
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER header;  // the 40-byte header buffer; a core header fills its first 12
    const BYTE* headerBytes = (const BYTE*)&header;
    HFILE file;
    BOOL infoForm;
    BOOL topDown;
    WORD bitCount;
    WORD paletteSize;
    WORD width;
    WORD height;
    LONG fullWidth;
    LONG fullHeight;
    DWORD pixelsAt;
    LONG stride;

    moduleData.pendingResult = resultSuccess;

    file = OpenFile(fileName, &fileInfo, OF_READ);
    if (file == HFILE_ERROR) {
        moduleData.pendingResult = resultTempNotOpened;
        ReportError(resultTempNotOpened, "The temporary file could not be opened for reading.", fileName);
        return;
    }

    if (_lread(file, &fileHeader, sizeof(fileHeader)) != sizeof(fileHeader)
        || fileHeader.bfType != bitmapSignature) {
        Refuse(file, resultNotDib, "The temporary file was not a DIB (BMP) format.", fileName);
        return;
    }
    if (_lread(file, &header.biSize, sizeof(header.biSize)) != sizeof(header.biSize)) {
        Refuse(file, resultInfoSizeUnread, "The temporary file could not be read.", fileName);
        return;
    }
    // Later header versions exist; their fields beyond the info form change what
    // the pixels mean, so only the two forms read here are taken.
    if (header.biSize != dibInfoHeaderSize && header.biSize != dibCoreHeaderSize) {
        Refuse(file, resultBitmapUnsupported, "The plugin requires a bitmap header of 12 or 40 bytes.",
               fileName);
        return;
    }
    infoForm = header.biSize == dibInfoHeaderSize;
    if (_lread(file, (BYTE*)&header + sizeof(header.biSize), (UINT)(header.biSize - sizeof(header.biSize)))
        != header.biSize - sizeof(header.biSize)) {
        Refuse(file, resultInfoUnread, "The temporary file could not be read.", fileName);
        return;
    }

    GetDibBitCount(headerBytes, &bitCount);
    if (bitCount != 24) {
        Refuse(file, resultNot24Bit, "The plugin requires a 24 bit image.", "");
        return;
    }
    if (infoForm && header.biCompression != BI_RGB) {
        Refuse(file, resultBitmapUnsupported, "The plugin requires an uncompressed bitmap.", fileName);
        return;
    }

    // The host's image size is 16 bits and signed; the info form's 32-bit fields
    // are checked whole, so that no high half is silently dropped. A core header's
    // fields are unsigned.
    GetDibWidth(headerBytes, &width);
    GetDibHeight(headerBytes, &height);
    fullWidth = infoForm ? header.biWidth : (LONG)width;
    fullHeight = infoForm ? header.biHeight : (LONG)height;
    if (fullWidth < 1 || fullWidth > largestDimension) {
        Refuse(file, resultBitmapUnsupported, "The plugin requires an image width from 1 to 32767 pixels.",
               fileName);
        return;
    }
    if (fullHeight < -largestDimension || fullHeight > largestDimension) {
        Refuse(file, resultBitmapUnsupported, "The plugin requires an image height of at most 32767 rows.",
               fileName);
        return;
    }
    topDown = fullHeight < 0;
    if (topDown)
        fullHeight = -fullHeight;
    if (infoForm && header.biClrUsed > (DWORD)largestColorCount) {
        Refuse(file, resultBitmapUnsupported, "The temporary files palette is too large.", fileName);
        return;
    }

    // The table of a 24-bit file means nothing to its pixels; it is read only to
    // move past it.
    GetDibPaletteSize(headerBytes, &paletteSize);
    if (paletteSize != 0) {
        state->paletteBuffer = far_cast<BYTE>(AllocLocked((DWORD)paletteSize));
        if (state->paletteBuffer == nullptr) {
            Refuse(file, resultNoMemory, "The memory for the palette could not be obtained.", fileName);
            return;
        }
        if (_lread(file, state->paletteBuffer.get(), paletteSize) != paletteSize) {
            Refuse(file, resultPaletteUnread, "The temporary files palette could not be read.", fileName);
            return;
        }
    }

    // The pixels start where the file header says; a gap behind the table is
    // skipped, or its bytes would shift the whole image.
    pixelsAt = sizeof(fileHeader) + header.biSize + paletteSize;
    if (fileHeader.bfOffBits < pixelsAt) {
        Refuse(file, resultBitmapUnsupported, "The temporary files image data overlaps its headers.",
               fileName);
        return;
    }
    if (fileHeader.bfOffBits > pixelsAt
        && _llseek(file, (LONG)fileHeader.bfOffBits, seekFromStart) != (LONG)fileHeader.bfOffBits) {
        Refuse(file, resultBitmapUnsupported, "The temporary files image data could not be reached.",
               fileName);
        return;
    }

    record->imageSize.v = (int16_t)fullHeight;
    record->imageSize.h = (int16_t)fullWidth;
    DescribeImage(record);

    stride = (LONG)((((DWORD)bitCount * (DWORD)width + 31) & ~31UL) / 8);
    state->fileRowStride = topDown ? -stride : stride;
    state->fileHandle = (DWORD)(LONG)file;

    state->rowBuffer = far_cast<BYTE>(AllocLocked((DWORD)record->rowBytes));
    if (state->rowBuffer == nullptr)
        moduleData.pendingResult = resultNoMemory;
}
