/*
 * Converts millimetres to pixels and takes the page's laid-out size from its paper and
 * orientation.
 */
#include "platform/report/ReportObjects.h"

double ZMmToPixels(double mm)
{
    // 25.4 mm gives ZReportDpi pixels.
    return mm * ZReportDpi / 25.4;
}

TZReportComponent::~TZReportComponent() = default;

double TZReportPage::LayoutWidth() const
{
    // Landscape takes the longer side as width, whichever way the paper sizes are stored.
    return Orientation == QPageLayout::Landscape ? qMax(PaperWidth, PaperHeight) : qMin(PaperWidth, PaperHeight);
}

double TZReportPage::LayoutHeight() const
{
    return Orientation == QPageLayout::Landscape ? qMin(PaperWidth, PaperHeight) : qMax(PaperWidth, PaperHeight);
}

TZBand *TZReportPage::FindBand(TZBandKind kind) const
{
    for (const auto &band : Bands)
        if (band->Kind == kind)
            return band.get();
    return nullptr;
}
