// Whether the images of a page are turned by 180 degrees: the side the
// finishing (staple, punch) or the paper feed needs the top of the page on,
// against the side the page's layout puts it on. The page state machine asks
// at every logical page start; the request is its picture of the page.
//
// Results: the judgement (1 turned, 0 not); -1 for NULL arguments. It reads
// the printer's device description and writes nothing.
#pragma once

#include "jobinfo.h"
#include "win32.h"

struct PDEV;
struct DFILE;

// One page as the judgement sees it.
struct IMGROTREQUEST {
    DWORD landscape;   // page orientation: 0 portrait, 1 landscape
    PAPERINFO paper;   // the input paper when the output paper follows it (id 267), else the output paper
    WORD tray;         // input tray id
    DWORD feedValue;   // DDM 438: with a paper that feeds either way on the bypass tray, 1 feeds it turned
    WORD nupCount;     // logical pages per sheet side; 2 for a booklet
    WORD stapleEdge;   // DDM 326 edge code
    WORD punchEdge;    // DDM 344 edge code
};

// Feed orientations: 1 and 2 the two directions, 3 either; 0 no information.
constexpr WORD IMGROT_FEED_EITHER = 3;

// 1 when the page's images are turned by 180 degrees, else 0; -1 for NULL.
int JudgeImageRotation(PDEV* pdev, const IMGROTREQUEST* request);

// The feed orientation the description gives for the paper in the input
// tray: the feed entry beside the tray's first acceptable paper of the
// paper's id. 0 when the tray cannot be read, an acceptable paper or its
// feed entry cannot be read, none of the tray's papers is that paper, for
// NULL arguments or tray 0.
WORD _ddd_getFeedableOrientation(DFILE* main, DFILE* companion, WORD tray, const PAPERINFO* paper);
