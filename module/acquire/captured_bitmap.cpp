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
#define seekFromEnd 2

// What the checks have learnt of the file so far.
struct CapturedFile {
    HFILE file;
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER header;  // the 40-byte header buffer; a core header fills its first 12
    BOOL infoForm;
    WORD bitCount;
    WORD width;
    LONG fullWidth;
    LONG fullHeight;          // rows, whichever way they run
    BOOL topDown;
    WORD paletteSize;
};

static void Refuse(HFILE file, int16_t code, LPCSTR message, LPCSTR extraText)
{
    _lclose(file);
    moduleData.pendingResult = code;
    ReportError(code, message, extraText);
}

static BOOL OpenTempFile(CapturedFile* captured, LPCSTR fileName)
{
    OFSTRUCT fileInfo;

    captured->file = OpenFile(fileName, &fileInfo, OF_READ);
    if (captured->file == HFILE_ERROR) {
        moduleData.pendingResult = resultTempNotOpened;
        ReportError(resultTempNotOpened, "The temporary file could not be opened for reading.", fileName);
        return FALSE;
    }
    return TRUE;
}

static BOOL ReadHeaders(CapturedFile* captured, LPCSTR fileName)
{
    BITMAPINFOHEADER* header = &captured->header;

    if (_lread(captured->file, &captured->fileHeader, sizeof(captured->fileHeader)) != sizeof(captured->fileHeader)
        || captured->fileHeader.bfType != bitmapSignature) {
        Refuse(captured->file, resultNotDib, "The temporary file was not a DIB (BMP) format.", fileName);
        return FALSE;
    }
    if (_lread(captured->file, &header->biSize, sizeof(header->biSize)) != sizeof(header->biSize)) {
        Refuse(captured->file, resultInfoSizeUnread, "The temporary file could not be read.", fileName);
        return FALSE;
    }
    // Later header versions exist; their fields beyond the info form change what
    // the pixels mean, so only the two forms read here are taken.
    if (header->biSize != dibInfoHeaderSize && header->biSize != dibCoreHeaderSize) {
        Refuse(captured->file, resultBitmapUnsupported, "The plugin requires a bitmap header of 12 or 40 bytes.",
               fileName);
        return FALSE;
    }
    captured->infoForm = header->biSize == dibInfoHeaderSize;
    if (_lread(captured->file, (BYTE*)header + sizeof(header->biSize), (UINT)(header->biSize - sizeof(header->biSize)))
        != header->biSize - sizeof(header->biSize)) {
        Refuse(captured->file, resultInfoUnread, "The temporary file could not be read.", fileName);
        return FALSE;
    }
    return TRUE;
}

static BOOL CheckPixelFormat(CapturedFile* captured, LPCSTR fileName)
{
    GetDibBitCount((const BYTE*)&captured->header, &captured->bitCount);
    if (captured->bitCount != 24) {
        Refuse(captured->file, resultNot24Bit, "The plugin requires a 24 bit image.", "");
        return FALSE;
    }
    if (captured->infoForm && captured->header.biCompression != BI_RGB) {
        Refuse(captured->file, resultBitmapUnsupported, "The plugin requires an uncompressed bitmap.", fileName);
        return FALSE;
    }
    return TRUE;
}

// The host's image size is 16 bits and signed; the info form's 32-bit fields
// are checked whole, so that no high half is silently dropped. A core header's
// fields are unsigned.
static BOOL CheckImageSize(CapturedFile* captured, LPCSTR fileName)
{
    WORD height;

    GetDibWidth((const BYTE*)&captured->header, &captured->width);
    GetDibHeight((const BYTE*)&captured->header, &height);
    captured->fullWidth = captured->infoForm ? captured->header.biWidth : (LONG)captured->width;
    captured->fullHeight = captured->infoForm ? captured->header.biHeight : (LONG)height;
    if (captured->fullWidth < 1 || captured->fullWidth > largestDimension) {
        Refuse(captured->file, resultBitmapUnsupported, "The plugin requires an image width from 1 to 32767 pixels.",
               fileName);
        return FALSE;
    }
    // A negative height is a top-down file, as many rows as a positive one; no
    // rows at all is no image, whichever way they would run.
    if (captured->fullHeight == 0 || captured->fullHeight < -largestDimension
        || captured->fullHeight > largestDimension) {
        Refuse(captured->file, resultBitmapUnsupported, "The plugin requires an image height from 1 to 32767 pixels.",
               fileName);
        return FALSE;
    }
    captured->topDown = captured->fullHeight < 0;
    if (captured->topDown)
        captured->fullHeight = -captured->fullHeight;
    return TRUE;
}

// The table of a 24-bit file means nothing to its pixels; it is read only to
// move past it.
static BOOL SkipColorTable(CapturedFile* captured, LPCSTR fileName)
{
    PersistentBlock* state = &moduleData.persistent;

    if (captured->infoForm && captured->header.biClrUsed > (DWORD)largestColorCount) {
        Refuse(captured->file, resultBitmapUnsupported, "The temporary files palette is too large.", fileName);
        return FALSE;
    }
    GetDibPaletteSize((const BYTE*)&captured->header, &captured->paletteSize);
    if (captured->paletteSize == 0)
        return TRUE;
    state->paletteBuffer = far_cast<BYTE>(AllocLocked((DWORD)captured->paletteSize));
    if (state->paletteBuffer == nullptr) {
        Refuse(captured->file, resultNoMemory, "The memory for the palette could not be obtained.", fileName);
        return FALSE;
    }
    if (_lread(captured->file, state->paletteBuffer.get(), captured->paletteSize) != captured->paletteSize) {
        Refuse(captured->file, resultPaletteUnread, "The temporary files palette could not be read.", fileName);
        return FALSE;
    }
    return TRUE;
}

static DWORD FileRowStride(const CapturedFile* captured)
{
    return (((DWORD)captured->bitCount * (DWORD)captured->width + 31) & ~31UL) / 8;
}

// Whether the file, from `pixelsAt` on, is long enough for every row. The file
// is left where it was.
static BOOL HoldsPixelsFrom(const CapturedFile* captured, DWORD pixelsAt)
{
    LONG fileSize = _llseek(captured->file, 0, seekFromEnd);

    if (fileSize == HFILE_ERROR || _llseek(captured->file, (LONG)pixelsAt, seekFromStart) != (LONG)pixelsAt)
        return FALSE;
    return (DWORD)fileSize >= pixelsAt
        && (DWORD)fileSize - pixelsAt >= FileRowStride(captured) * (DWORD)captured->fullHeight;
}

// The pixels start where the file header says; a gap behind the table is
// skipped, or its bytes would shift the whole image. A bfOffBits inside the
// headers or the table (0 among them, as some writers leave it) cannot be
// where the pixels are: they are read right behind the table instead, as long
// as the file holds them there.
static BOOL SeekToPixels(CapturedFile* captured, LPCSTR fileName)
{
    DWORD pixelsAt = sizeof(captured->fileHeader) + captured->header.biSize + captured->paletteSize;
    DWORD offBits = captured->fileHeader.bfOffBits;

    if (offBits < pixelsAt && !HoldsPixelsFrom(captured, pixelsAt)) {
        Refuse(captured->file, resultBitmapUnsupported, "The temporary files image data overlaps its headers.",
               fileName);
        return FALSE;
    }
    if (offBits > pixelsAt && _llseek(captured->file, (LONG)offBits, seekFromStart) != (LONG)offBits) {
        Refuse(captured->file, resultBitmapUnsupported, "The temporary files image data could not be reached.",
               fileName);
        return FALSE;
    }
    return TRUE;
}

// The file passed every check: it is recorded for Continue and Finish, and the
// host learns the image's size.
static void RecordCapturedFile(const CapturedFile* captured)
{
    PersistentBlock* state = &moduleData.persistent;
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(moduleData.hostBlock);
    LONG stride;

    record->imageSize.v = (int16_t)captured->fullHeight;
    record->imageSize.h = (int16_t)captured->fullWidth;
    DescribeImage(record);

    stride = (LONG)FileRowStride(captured);
    state->fileRowStride = captured->topDown ? -stride : stride;
    state->fileHandle = (DWORD)(LONG)captured->file;

    state->rowBuffer = far_cast<BYTE>(AllocLocked((DWORD)record->rowBytes));
    if (state->rowBuffer == nullptr)
        moduleData.pendingResult = resultNoMemory;
}

void OpenCapturedBitmap(void)
{
    LPCSTR fileName = moduleData.persistent.tempFileName;
    CapturedFile captured;

    moduleData.pendingResult = resultSuccess;
    if (!OpenTempFile(&captured, fileName))
        return;
    if (ReadHeaders(&captured, fileName) && CheckPixelFormat(&captured, fileName)
        && CheckImageSize(&captured, fileName) && SkipColorTable(&captured, fileName)
        && SeekToPixels(&captured, fileName))
        RecordCapturedFile(&captured);
}
