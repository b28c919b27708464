#pragma once

// The calculation report written out: an A4 PDF (QPdfWriter and QPainter; the
// pictures as vector drawings, tables broken across pages with their header
// repeated, page numbers) and one HTML file (pictures as inline SVG).

#include <QByteArray>
#include <string>

#include "spframe_tool/calc_report_document.h"

namespace tool {

QByteArray WriteCalcReportPdf(const ReportDocument& doc);
std::string WriteCalcReportHtml(const ReportDocument& doc);

}  // namespace tool
