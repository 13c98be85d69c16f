// Image and raster-pattern operators of the PCL XL writer. The data of
// ReadImage and ReadRastPattern follow their operator as embedded data,
// which callers may stream in pieces with xl_readimage_data. Results as in
// xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

int xl_beginimage(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
                  WORD destinationWidth, WORD destinationHeight);
// ReadImage (PadBytesMultiple only when padMultiple is neither 0 nor 4),
// then the embedded-data header of dataLength.
int xl_readimage_hdr(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                     DWORD dataLength);
// The embedded data body (of images and raster patterns).
int xl_readimage_data(PDEV* pdev, DWORD length, const void* bytes);
int xl_endimage(PDEV* pdev);

int xl_beginrastpattern(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
                        WORD destinationWidth, WORD destinationHeight, SHORT patternId, BYTE persistence);
// ReadRastPattern and the embedded-data header; the body follows with
// xl_readimage_data. xl_readrastpattern writes both.
int xl_readrastpattern_hdr(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                           DWORD dataLength);
int xl_readrastpattern(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                       DWORD dataLength, const void* data);
int xl_endrastpattern(PDEV* pdev);
