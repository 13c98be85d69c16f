// Session, page, data-source, comment, stream and page-transform operators,
// and the page transform writer.
#include "xl_page.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_stream.h"

#include <cmath>
#include <cstring>

namespace {

// The page transform's origin is written in whole units; offsets beyond
// the 32-bit range are clamped to it, which keeps the origin steps bounded.
LONGLONG TruncateOrigin(FLOAT v) {
    // Drops the fraction toward zero, so 10.9 gives 10 and -10.9 gives -10. The value must not be
    // NaN, which would pass both comparisons below and reach the integer cast; xl_setcoordinate
    // refuses non-finite transforms first.
    double t = std::trunc((double)v);
    // With this bound, xl_setpageorigin_long needs at most 65,539 steps: 65,538 of 32,767 and one
    // for the last unit.
    if (t > 2147483647.0) return 2147483647;
    if (t < -2147483648.0) return -2147483647 - 1;
    return (LONGLONG)t;
}

// Angle of the page's paper rotation code.
int PaperAngle(DWORD rotation) {
    // Codes other than 2, 3 and 4 mean an unrotated page, so an unexpected code does not fail the
    // job.
    switch (rotation) {
    case 2: return 180;
    case 3: return 90;
    case 4: return 270;
    default: return 0;
    }
}

// "<prefix>%02d": the comments' texts are short and fixed; the buffer
// holds any byte value.
int NumberComment(PDEV* pdev, const char* prefix, BYTE value) {
    // A five-character prefix, up to three digits and the terminator take 9 of the 16 bytes. A
    // longer prefix must still fit, since wsprintfA is not told the buffer size.
    char text[16];
    // The two digits are a minimum width: 7 prints as 07, 255 as 255.
    wsprintfA(text, "%s%02d", prefix, (int)value);
    return xl_comment(pdev, text);
}

int StreamName(PDEV* pdev, const char* name) {
    if (!name) return XL_FAIL;
    // The name's bytes go out before the attribute that labels them, as PCL XL puts a value ahead
    // of its attribute id.
    return xl_result(xl_data_stream_array(pdev, (DWORD)strlen(name), (const BYTE*)name) ||
                  xl_attribute(pdev, XLA_StreamName));
}

// Whatever the clamp cuts off is not lost: xl_setpageorigin_long subtracts the clamped step and
// sends the rest later.
SHORT Clamp16(LONGLONG v) { return (SHORT)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

} // namespace

int xl_beginsession(PDEV* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport) {
    // The operator comes last because it consumes the attribute list written before it. The ||
    // chain stops at the first failure, so no operator follows an incomplete list.
    return xl_result(xl_attr_uint16_xy(pdev, XLA_UnitsPerMeasure, unitsX, unitsY) ||
                  xl_attr_ubyte(pdev, XLA_Measure, measure) || xl_attr_ubyte(pdev, XLA_ErrorReport, errorReport) ||
                  xl_operator(pdev, XLO_BeginSession));
}

int xl_endsession(PDEV* pdev) { return xl_operator(pdev, XLO_EndSession); }

int xl_opendatasource(PDEV* pdev, BYTE sourceType, BYTE dataOrg) {
    return xl_result(xl_attr_ubyte(pdev, XLA_SourceType, sourceType) || xl_attr_ubyte(pdev, XLA_DataOrg, dataOrg) ||
                  xl_operator(pdev, XLO_OpenDataSource));
}

int xl_closedatasource(PDEV* pdev) { return xl_operator(pdev, XLO_CloseDataSource); }

int xl_beginpage(PDEV* pdev, BYTE orientation, WORD mediaSource, WORD mediaSize, FLOAT customWidth,
                 FLOAT customHeight, BYTE customUnits, const char* mediaType, WORD destination, WORD simplexMode,
                 WORD duplexMode, WORD duplexSide) {
    // A failure at any later attribute returns without the operator, and nothing here takes back
    // the attributes already passed on.
    if (xl_attr_ubyte(pdev, XLA_Orientation, orientation)) return XL_FAIL;
    // The sign test checks the same bit as XL_PAGE_OMIT, so 0x8000 and 0xFFFF both leave the
    // source out.
    if ((SHORT)mediaSource >= 0 && xl_attr_ubyte(pdev, XLA_MediaSource, (BYTE)mediaSource)) return XL_FAIL;
    if (mediaSize & XL_PAGE_OMIT) {
        if (xl_attr_real32_xy(pdev, XLA_CustomMediaSize, customWidth, customHeight) ||
            xl_attr_ubyte(pdev, XLA_CustomMediaSizeUnits, customUnits))
            return XL_FAIL;
    } else if (xl_attr_ubyte(pdev, XLA_MediaSize, (BYTE)mediaSize)) {
        return XL_FAIL;
    }
    if (mediaType && mediaType[0] && xl_attr_text(pdev, XLA_MediaType, mediaType)) return XL_FAIL;
    if (!(destination & XL_PAGE_OMIT) && xl_attr_ubyte(pdev, XLA_MediaDestination, (BYTE)destination))
        return XL_FAIL;
    // The simplex and duplex tests are independent: a caller that wants only one mode must set
    // XL_PAGE_OMIT on the other.
    if (!(simplexMode & XL_PAGE_OMIT) && xl_attr_ubyte(pdev, XLA_SimplexPageMode, (BYTE)simplexMode))
        return XL_FAIL;
    if (!(duplexMode & XL_PAGE_OMIT)) {
        if (xl_attr_ubyte(pdev, XLA_DuplexPageMode, (BYTE)duplexMode)) return XL_FAIL;
        if (!(duplexSide & XL_PAGE_OMIT) && xl_attr_ubyte(pdev, XLA_DuplexPageSide, (BYTE)duplexSide))
            return XL_FAIL;
    }
    return xl_operator(pdev, XLO_BeginPage);
}

int xl_endpage(PDEV* pdev, DWORD copies) {
    WORD n = (WORD)copies;
    if (n && xl_attr_uint16(pdev, XLA_PageCopies, n)) return XL_FAIL;
    return xl_operator(pdev, XLO_EndPage);
}

int xl_comment(PDEV* pdev, const char* text) {
    return xl_result(xl_attr_text(pdev, XLA_CommentData, text) || xl_operator(pdev, XLO_Comment));
}

int xl_colorcomment(PDEV* pdev, DWORD mode) { return NumberComment(pdev, "VQPC=", (BYTE)mode); }

int xl_setcuredrawmode(PDEV* pdev, DWORD thinLine, DWORD subPath) {
    // thinLine takes the two low bits and subPath the bits above: 1 and 1 give 1 | 4 = 5, written
    // as "VQSR=05". Nothing masks thinLine, so a value above 3 would run into the subPath bits.
    return NumberComment(pdev, "VQSR=", (BYTE)(thinLine | (subPath << 2)));
}

int xl_setunchargedpage(PDEV* pdev) { return xl_comment(pdev, "VQCC=00"); }

int xl_beginstream(PDEV* pdev, const char* name) {
    return xl_result(StreamName(pdev, name) || xl_operator(pdev, XLO_BeginStream));
}

int xl_readstream(PDEV* pdev, DWORD length) {
    // A ReadStream of no data is refused as missing data: no empty stream.
    if (length == 0) return XL_FAIL;
    return xl_result(xl_attr_uint32(pdev, XLA_StreamDataLength, length) || xl_operator(pdev, XLO_ReadStream));
}

int xl_execstream(PDEV* pdev, const char* name) {
    return xl_result(StreamName(pdev, name) || xl_operator(pdev, XLO_ExecStream));
}

int xl_pushgs(PDEV* pdev) { return xl_operator(pdev, XLO_PushGS); }
int xl_popgs(PDEV* pdev) { return xl_operator(pdev, XLO_PopGS); }

int xl_formdeclaration(PDEV*, const char*) { return XL_OK; }
int xl_formregister_end(PDEV*) { return XL_OK; }
int xl_formoverlay(PDEV*, const char*, DWORD) { return XL_OK; }

int xl_setpageorigin(PDEV* pdev, SHORT x, SHORT y) {
    // The cached clip is given up before the write, so it is not relied on even when the write
    // fails halfway.
    xl_cgs_pageTransformChanged(pdev);
    return xl_result(xl_attr_sint16_xy(pdev, XLA_PageOrigin, x, y) || xl_operator(pdev, XLO_SetPageOrigin));
}

int xl_setpagerotation(PDEV* pdev, int angle) {
    // The cast comes before the folding: 65,626 becomes 90, and 450 is folded to 90.
    int a = xl_fold_angle((SHORT)angle);
    xl_cgs_pageTransformChanged(pdev);
    return xl_result(xl_attr_sint16(pdev, XLA_PageAngle, (SHORT)a) || xl_operator(pdev, XLO_SetPageRotation));
}

bool xl_pagescale_ok(FLOAT sx, FLOAT sy) {
    // The format takes PageScale from 0 to 32,767; NaN fails both tests.
    return sx >= 0.0f && sx <= 32767.0f && sy >= 0.0f && sy <= 32767.0f;
}

int xl_setpagescale(PDEV* pdev, FLOAT sx, FLOAT sy) {
    // This test has to stay ahead of the cache call, so that a refused scale leaves both the
    // output and the clip cache as they were.
    if (!xl_pagescale_ok(sx, sy)) return XL_FAIL;
    xl_cgs_pageTransformChanged(pdev);
    return xl_result(xl_attr_real32_xy(pdev, XLA_PageScale, sx, sy) || xl_operator(pdev, XLO_SetPageScale));
}

int xl_setpagedefaultctm(PDEV* pdev) {
    xl_cgs_pageTransformChanged(pdev);
    return xl_operator(pdev, XLO_SetPageDefaultCTM);
}

int xl_setpageorigin_long(PDEV* pdev, LONGLONG x, LONGLONG y) {
    // The steps add up because SetPageOrigin moves the origin relative to where it is. For (40000,
    // -10) the first step is (32767, -10) and the second (7233, 0). The test at the end makes (0,
    // 0) still send one operator. If a later step fails, the earlier moves remain in the output.
    do {
        SHORT sx = Clamp16(x), sy = Clamp16(y);
        if (xl_setpageorigin(pdev, sx, sy)) return XL_FAIL;
        x -= sx;
        y -= sy;
    } while (x != 0 || y != 0);
    return XL_OK;
}

FLOAT fHypot(FLOAT a, FLOAT b) {
    // The larger magnitude has to be in big: the ratio below then stays at or under 1, and its
    // square cannot overflow.
    double big = std::fabs((double)a), small = std::fabs((double)b);
    if (small > big) {
        double t = big;
        big = small;
        small = t;
    }
    // Returns the exact length when one side is zero, and avoids dividing 0 by 0 when both are.
    if (small == 0.0) return (FLOAT)big;
    // Each round moves length from small into big while their hypotenuse stays the same. For 3 and
    // 4 the first round gives r = 0.5625 / 4.5625 = 0.1233, big = 4.9863 and small = 0.3699; the
    // second already brings big to about 5.
    for (int round = 0; round < 3; ++round) {
        double r = (small / big) * (small / big);
        r = r / (4.0 + r);
        big = big * (1.0 + 2.0 * r);
        small = small * r;
    }
    return (FLOAT)big;
}

int xl_setcoordinate(PDEV* pdev, const trvxform* xform) {
    if (!pdev || !xform) return XL_FAIL;
    const FLOAT m[6] = {xform->eM11, xform->eM12, xform->eM21, xform->eM22, xform->eDx, xform->eDy};
    // Checked up front because the sign tests, the scale and the origin conversion below all count
    // on finite numbers.
    for (FLOAT v : m)
        if (!std::isfinite(v)) return XL_FAIL;
    const FLOAT m11 = m[0], m12 = m[1], m21 = m[2], m22 = m[3];
    FLOAT sx, sy;
    int rotation;
    const char* comment = nullptr;
    if (m12 == 0.0f && m21 == 0.0f) {
        // PageScale cannot be negative, so the signs are dropped here and have to come back as a
        // rotation: two negative factors are a half turn.
        sx = std::fabs(m11);
        sy = std::fabs(m22);
        if (m11 > 0.0f && m22 > 0.0f) {
            rotation = 0;
        } else if (m11 < 0.0f && m22 < 0.0f) {
            rotation = 180;
        } else {
            // One negative factor is a mirror image, which scale and rotation cannot express. The
            // output keeps the size unmirrored, and the comment in the stream marks it. A zero
            // factor also ends up here.
            rotation = 0;
            comment = "MIRROR!!!";
        }
    } else if (m11 == 0.0f && m22 == 0.0f) {
        // With a zero diagonal the axes are swapped, so the x scale comes from m12 and the y scale
        // from m21. For example, m12 = 2 and m21 = -3 give scales 2 and 3 with a rotation of 270.
        sx = std::fabs(m12);
        sy = std::fabs(m21);
        if (m12 < 0.0f && m21 > 0.0f) {
            rotation = 90;
        } else if (m12 > 0.0f && m21 < 0.0f) {
            rotation = 270;
        } else {
            rotation = 90;
            comment = "MIRROR!!!";
        }
    } else {
        // For a free rotation or shear only the lengths of the two rows survive: (3, 4) and (-4,
        // 3) give scales 5 and 5. The angle itself is not written, only flagged by the comment.
        sx = fHypot(m11, m12);
        sy = fHypot(m21, m22);
        rotation = 0;
        comment = "CTM!!!";
    }
    if (!xl_pagescale_ok(sx, sy)) return XL_FAIL; // refused before anything is written
    if (comment && xl_comment(pdev, comment)) return XL_FAIL;
    // The order matters because each operator acts on the transform left by the ones before it.
    // The origin is moved before the scale is set, so eDx and eDy count in unscaled units, and the
    // transform's own rotation comes last, around the moved origin.
    return xl_result(xl_setpagerotation(pdev, PaperAngle(pdev->pageCtrl.paperRotation)) ||
                     xl_setpagedefaultctm(pdev) ||
                     xl_setpageorigin_long(pdev, TruncateOrigin(xform->eDx), TruncateOrigin(xform->eDy)) ||
                     xl_setpagescale(pdev, sx, sy) || xl_setpagerotation(pdev, rotation));
}
