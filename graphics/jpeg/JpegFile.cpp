/*
 * Compresses RGB rows with libjpeg into a file that takes its final name only on success. The
 * buffer form wraps its pixels in a row callback and hands over to the row form, which opens the
 * output, runs Compress and cleans up on either outcome. Output passes through a heap buffer that
 * the destination callbacks write out in blocks. Fatal library errors are logged and jump back
 * into Compress, which returns false.
 */
#include "graphics/jpeg/JpegFile.h"

#include "foundation/file/ReplacingFile.h"
#include "foundation/log/Debug.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h: the library's message codes and ERREXIT.
#include <jerror.h>

namespace
{
constexpr size_t OUTPUT_BUFFER_SIZE = 32768;

// The library reports fatal errors through error_exit; ours jumps back to WriteJPEGFile instead of ending the process.
struct SErrorManager
{
    // Must stay the first member: ErrorExit casts the library's pointer to this field back to the
    // whole struct.
    jpeg_error_mgr pub;
    jmp_buf jumpBuffer;
};

struct SDestination
{
    jpeg_destination_mgr pub;
    FILE* pFile;
    JOCTET* pBuffer;
};

void ErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->jumpBuffer, 1);
}

void OutputMessage(j_common_ptr cinfo)
{
    char szMessage[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, szMessage);
    TraceError("WriteJPEGFile: %s", szMessage);
}

SDestination* GetDestination(j_compress_ptr cinfo)
{
    return reinterpret_cast<SDestination*>(cinfo->dest);
}

// Without a file every block counts as written, which is how a null file name discards the output.
bool WriteBlock(SDestination* pDest, size_t size)
{
    return !pDest->pFile || size == 0 || fwrite(pDest->pBuffer, 1, size, pDest->pFile) == size;
}

void InitDestination(j_compress_ptr cinfo)
{
    SDestination* pDest = GetDestination(cinfo);
    pDest->pBuffer = static_cast<JOCTET*>(malloc(OUTPUT_BUFFER_SIZE));
    if (!pDest->pBuffer)
    {
        TraceError("malloc: %s", strerror(errno));
        TraceError("Out of memory!");
        // Does not return: it jumps out through ErrorExit, so the null buffer is never used.
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    pDest->pub.next_output_byte = pDest->pBuffer;
    pDest->pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    SDestination* pDest = GetDestination(cinfo);
    // The whole buffer is written whatever free_in_buffer says, because the library calls this
    // when the buffer is full and may not have updated that count.
    if (!WriteBlock(pDest, OUTPUT_BUFFER_SIZE))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    pDest->pub.next_output_byte = pDest->pBuffer;
    pDest->pub.free_in_buffer = OUTPUT_BUFFER_SIZE;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    SDestination* pDest = GetDestination(cinfo);
    // Only the filled part remains: with 768 bytes free, 32000 are written.
    if (!WriteBlock(pDest, OUTPUT_BUFFER_SIZE - pDest->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (pDest->pFile && fflush(pDest->pFile) != 0)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Everything that must survive a longjmp lives in the caller's frame; this one holds no object with a destructor.
bool Compress(jpeg_compress_struct* cinfo, SErrorManager* pError, SDestination* pDest, const JpegRowSource& fnRow,
              int width, int height, int quality)
{
    cinfo->err = jpeg_std_error(&pError->pub);
    pError->pub.error_exit = ErrorExit;
    pError->pub.output_message = OutputMessage;
    // Set before the first library call that can fail; a later jump lands here with a nonzero
    // value.
    if (setjmp(pError->jumpBuffer))
        return false;

    jpeg_create_compress(cinfo);
    // Creating the object clears the struct except for err, so the destination can only be
    // attached afterwards.
    pDest->pub.init_destination = InitDestination;
    pDest->pub.empty_output_buffer = EmptyOutputBuffer;
    pDest->pub.term_destination = TermDestination;
    cinfo->dest = &pDest->pub;

    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, FALSE);

    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(fnRow(y));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}
} // namespace

bool WriteJPEGFile(const BYTE* pixels, int width, int height, int quality, const char* c_szFileName)
{
    // Checked here because the wrapping callback below is never empty, so the row form could not
    // notice null pixels.
    if (width < 0 || height < 0 || (!pixels && width > 0 && height > 0))
    {
        TraceError("WriteJPEGFile: bad image %dx%d", width, height);
        return false;
    }
    const size_t rowBytes = size_t(width) * 3;
    return WriteJPEGFileRows(width, height, quality, c_szFileName,
                             [pixels, rowBytes](int y) { return pixels + size_t(y) * rowBytes; });
}

bool WriteJPEGFileRows(int width, int height, int quality, const char* c_szFileName, const JpegRowSource& fnRow)
{
    // A zero width or height passes this check and is refused by the library as an empty image,
    // which gives false.
    if (width < 0 || height < 0 || (!fnRow && width > 0 && height > 0))
    {
        TraceError("WriteJPEGFile: bad image %dx%d", width, height);
        return false;
    }

    // The picture replaces an earlier file of that name only once it is complete.
    CReplacingFile output;
    if (c_szFileName && !output.Open(c_szFileName))
    {
        TraceError("WriteJPEGFile: cannot write %s: %s", c_szFileName, output.Error().c_str());
        return false;
    }

    jpeg_compress_struct cinfo{};
    SErrorManager error{};
    SDestination dest{};
    dest.pFile = output.Stream();
    const bool bOk = Compress(&cinfo, &error, &dest, fnRow, width, height, quality);
    // Needed after a failure too; the struct starts zeroed, so this also works when creation
    // failed early.
    jpeg_destroy_compress(&cinfo);
    // The pointer lives in this frame and so survives a jump; it is null when nothing was
    // allocated, which free accepts.
    free(dest.pBuffer);

    // What was not put in place goes with the object.
    if (!bOk || !c_szFileName)
        return bOk;
    if (!output.Commit())
    {
        TraceError("WriteJPEGFile: cannot finish %s: %s", c_szFileName, output.Error().c_str());
        return false;
    }
    return true;
}
