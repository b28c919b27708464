/*
 * Turns a report document into one self-contained HTML page held in a string. The head, the title
 * and the table of facts come first, then the blocks in document order, each appended to the same
 * growing string. Texts from the document pass through Escape on their way in, while pictures are
 * rendered as SVG and placed in the markup as they are.
 */
#include <QByteArray>
#include <string>

#include "spframe_tool/calc_report_writers.h"
#include "spframe_tool/plot_member_sheet.h"

namespace tool {
namespace {

// Works byte by byte, which leaves UTF-8 intact because the four replaced characters are ASCII:
// a<b & c becomes a&lt;b &amp; c.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The SVG element alone, without the XML declaration before it.
std::string InlineSvg(const QByteArray& svg) {
  // indexOf gives -1 when there is no svg element; the figure then holds its caption alone.
  const qsizetype at = svg.indexOf("<svg");
  return at < 0 ? std::string() : svg.mid(at).toStdString();
}

// The column widths of the table are not used here, as the browser sizes the columns. Cells from
// index text_columns on get class n, which the style sheet aligns right.
void Table(std::string& out, const ReportTable& t) {
  out += "<table>\n<thead><tr>";
  for (const std::string& h : t.header) out += "<th>" + Escape(h) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : t.rows) {
    out += "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) {
      out += c < t.text_columns ? "<td>" : "<td class=\"n\">";
      out += Escape(row[c]) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table>\n";
}

// The block must carry a scene, since it is dereferenced without a test. The 900 by 640 size fixes
// the proportions; the style sheet shrinks the drawing on a narrow page.
void Picture(std::string& out, const ReportBlock& b) {
  PlotPicture picture;
  picture.format = PlotFormat::Svg;
  picture.width = 900;
  picture.height = 640;
  picture.view = b.view;
  const QByteArray svg = b.kind == ReportBlock::Kind::MemberSheet
                             ? RenderMemberSheet(*b.scene, b.member, picture)
                             : RenderScene(*b.scene, picture);
  out += "<figure>" + InlineSvg(svg) + "<figcaption>" + Escape(b.text) + "</figcaption></figure>\n";
}

}  // namespace

std::string WriteCalcReportHtml(const ReportDocument& doc) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      Escape(doc.title) +
      "</title>\n<style>\nbody { font-family: \"VL Gothic\", sans-serif; max-width: 60em; "
      "margin: 2em auto; }\ntable { border-collapse: collapse; margin: 0.5em 0 1em; }\n"
      "th, td { border-bottom: 1px solid #ccc; padding: 2px 8px; }\nth { background: #e8ecf2; }\n"
      "td.n { text-align: right; font-variant-numeric: tabular-nums; }\n.verdict { color: #103080; "
      "font-weight: bold; }\nfigure svg { max-width: 100%; height: auto; }\n</style>\n</head>\n"
      "<body>\n<h1>" +
      Escape(doc.title) + "</h1>\n<table class=\"facts\">\n";
  for (const auto& [name, text] : doc.facts) {
    out += "<tr><th>" + Escape(name) + "</th><td>" + Escape(text) + "</td></tr>\n";
  }
  out += "</table>\n";
  for (const ReportBlock& b : doc.blocks) {
    switch (b.kind) {
      case ReportBlock::Kind::Heading: {
        // A dot anywhere in the heading makes it a subheading: "2.1 Loads" becomes h3, "2 Loads"
        // h2.
        const char* level = b.text.find('.') != std::string::npos ? "h3" : "h2";
        out += std::string("<") + level + ">" + Escape(b.text) + "</" + level + ">\n";
        break;
      }
      case ReportBlock::Kind::Paragraph:
        out += b.emphasis ? "<p class=\"verdict\">" : "<p>";
        out += Escape(b.text) + "</p>\n";
        break;
      case ReportBlock::Kind::Table:
        Table(out, b.table);
        break;
      case ReportBlock::Kind::Picture:
      case ReportBlock::Kind::MemberSheet:
        Picture(out, b);
        break;
    }
  }
  return out + "</body>\n</html>\n";
}

}  // namespace tool
