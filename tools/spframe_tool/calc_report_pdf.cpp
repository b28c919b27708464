/*
 * Lays a report document out on A4 pages and returns the PDF as bytes. The same layout code runs
 * twice: once without a painter, to learn the number of pages, and once with one, to draw them
 * with "page 1 of N" in the footer. Both passes move a shared vertical position down the page and
 * start a new page when the next piece does not fit. Measuring must therefore never depend on
 * whether something is painted, or the page total would be wrong.
 */
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "spframe_tool/calc_report_writers.h"
#include "spframe_tool/plot_member_sheet.h"

namespace tool {
namespace {

// A4 at 96 units to the inch.
constexpr double kPageWidth = 793.7, kPageHeight = 1122.5;
// 15 / 25.4 * 96 = 56.7, rounded up.
constexpr double kMargin = 57;  // 15 mm
// The body runs from 79 to 1047.5, which keeps it below the header rule at 71 and above the footer
// text at 1053.5.
constexpr double kTop = kMargin + 22, kBottom = kPageHeight - kMargin - 18;
constexpr double kPictureHeight = 430, kSheetHeight = 440;
// Leaves about 108 of the 968.5 units of a page's body for the caption and the gaps.
constexpr double kTallestPicture = 860;  // a tall frame gets up to a page of its own

// A picture's height for the page width: the usual one, or more for a frame
// that is taller than wide in the view, so that it is not drawn small.
double PictureHeight(const PlotScene& scene, PlotView view, double width) {
  // Starts inverted, so that the first shown node sets both bounds. With no shown node the width
  // stays negative and the usual height is returned below.
  double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
  for (const PlotNode& n : scene.nodes) {
    if (!n.shown) continue;
    const auto q = Project(view, n.at);
    for (std::size_t k = 0; k < 2; ++k) {
      low[k] = std::min(low[k], q[k]);
      high[k] = std::max(high[k], q[k]);
    }
  }
  const double w = high[0] - low[0], h = high[1] - low[1];
  // The first test also keeps a zero width out of the division. For a width of 679.7, a frame 1.2
  // times as tall as wide gets 679.7 * 0.8 * 1.2 + 150 = 802.5; at 1.5 times the result, 965.6, is
  // cut to 860.
  if (!(w > 0) || !(h > w)) return kPictureHeight;
  // The legend and the caption take about 150 units above the frame.
  return std::clamp(width * 0.8 * h / w + 150, kPictureHeight, kTallestPicture);
}
const QColor kRule{0xc8, 0xc8, 0xc8};
const QColor kHeaderFill{0xe8, 0xec, 0xf2};

// Sizes are in pixels, which equal page units at the writer's 96 dots per inch; a fraction is cut
// off.
QFont ReportFont(double pixels, bool bold = false) {
  QFont font(kPlotFont);
  font.setPixelSize(static_cast<int>(pixels));
  font.setBold(bold);
  return font;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Lays the document out page by page; paints only when it has a painter, so
// that a first pass counts the pages for the footers.
class Pages {
 public:
  // A null painter makes this the counting pass. The writer and the document are held by reference
  // and must outlive the object.
  Pages(QPdfWriter& writer, QPainter* painter, const ReportDocument& doc, int total)
      : writer_(writer), p_(painter), doc_(doc), total_(total) {}

  // Meant for one call per object, because the page count and position carry on from where they
  // stand.
  int Run() {
    Begin();
    TitleBlock();
    for (const ReportBlock& b : doc_.blocks) Block(b);
    return page_;
  }

 private:
  double Width() const { return kPageWidth - 2 * kMargin; }

  double TextHeight(const QFont& font, const std::string& text, double width) const {
    // Measuring against the writer, not the screen, gives both passes the same line breaks. The
    // height of 100000 is merely a bound that text does not reach.
    const QFontMetricsF metrics(font, &writer_);
    return metrics
        .boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, Q(text))
        .height();
  }

  void Begin() {
    // Counted before the painter test, so that the counting pass advances too.
    ++page_;
    y_ = kTop;
    if (p_ == nullptr) return;
    // The painter already stands on the first page when it opens, so a new one is requested only
    // from the second on.
    if (page_ > 1) writer_.newPage();
    p_->setFont(ReportFont(10));
    p_->setPen(QColor(0x50, 0x50, 0x50));
    p_->drawText(QRectF(kMargin, kMargin - 4, Width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                 Q(doc_.title));
    p_->setPen(QPen(kRule, 0.8));
    p_->drawLine(QPointF(kMargin, kMargin + 14), QPointF(kPageWidth - kMargin, kMargin + 14));
    p_->setPen(QColor(0x50, 0x50, 0x50));
    p_->drawText(QRectF(kMargin, kPageHeight - kMargin - 12, Width(), 16),
                 Qt::AlignRight | Qt::AlignVCenter,
                 QString("page %1 of %2").arg(page_).arg(total_));
  }

  void Room(double height) {
    // At the top of a page a block too tall for it stays there, since another page would give it
    // no more room and leave a blank one behind.
    if (y_ + height > kBottom && y_ > kTop) Begin();
  }

  void Text(const QFont& font, const std::string& text, double x, double width, QColor colour,
            int flags = Qt::AlignLeft) {
    const double h = TextHeight(font, text, width);
    if (p_ != nullptr) {
      p_->setFont(font);
      p_->setPen(colour);
      p_->drawText(QRectF(x, y_, width, h + 2), flags | Qt::TextWordWrap, Q(text));
    }
    // Outside the painter test, as the counting pass needs the same advance.
    y_ += h;
  }

  void TitleBlock() {
    Text(ReportFont(20, true), doc_.title, kMargin, Width(), Qt::black);
    y_ += 8;
    const QFont key = ReportFont(11, true), value = ReportFont(11);
    for (const auto& [name, text] : doc_.facts) {
      const double top = y_;
      Text(key, name, kMargin, 90, Qt::black);
      // Goes back up so that the value stands beside its name; the next row then follows from the
      // value's height.
      y_ = top;
      Text(value, text, kMargin + 100, Width() - 100, Qt::black);
      y_ += 2;
    }
    y_ += 6;
    if (p_ != nullptr) {
      p_->setPen(QPen(Qt::black, 1));
      p_->drawLine(QPointF(kMargin, y_), QPointF(kPageWidth - kMargin, y_));
    }
    y_ += 10;
  }

  void Block(const ReportBlock& b) {
    switch (b.kind) {
      case ReportBlock::Kind::Heading: {
        const bool sub = b.text.find('.') != std::string::npos;
        const QFont font = ReportFont(sub ? 13 : 16, true);
        // Of the 60 units a main heading uses 12 + 4 for its own spacing, which leaves 44 for the
        // start of the next block.
        Room(TextHeight(font, b.text, Width()) + 60);  // not alone at a page's foot
        y_ += sub ? 6 : 12;
        Text(font, b.text, kMargin, Width(), Qt::black);
        y_ += 4;
        break;
      }
      case ReportBlock::Kind::Paragraph: {
        const QFont font = ReportFont(11, b.emphasis);
        Room(TextHeight(font, b.text, Width()));
        Text(font, b.text, kMargin, Width(), b.emphasis ? QColor(0x10, 0x30, 0x80) : Qt::black);
        y_ += 6;
        break;
      }
      case ReportBlock::Kind::Table:
        Table(b.table);
        break;
      case ReportBlock::Kind::Picture:
      case ReportBlock::Kind::MemberSheet:
        Picture(b);
        break;
    }
  }

  // Returns the column edges, one more than there are widths. The shares need not add up to 1:
  // widths 1, 1, 2 give edges at 57, 226.9, 396.9 and 736.7.
  std::vector<double> Columns(const ReportTable& t) const {
    std::vector<double> x = {kMargin};
    double total = 0;
    for (double w : t.widths) total += w;
    for (double w : t.widths) x.push_back(x.back() + Width() * w / total);
    return x;
  }

  // Only text columns can make a row taller; number columns are taken as one line. Each text cell
  // needs a width of its own, as x[c + 1] is read for it.
  double RowHeight(const ReportTable& t, const std::vector<std::string>& row, const QFont& font,
                   const std::vector<double>& x) const {
    const QFontMetricsF metrics(font, &writer_);
    double h = metrics.height();
    for (std::size_t c = 0; c < row.size() && c < t.text_columns; ++c) {
      // The 8 is the inset of 4 on either side that Row leaves around a cell.
      if (metrics.horizontalAdvance(Q(row[c])) > x[c + 1] - x[c] - 8) {
        h = std::max(h, TextHeight(font, row[c], x[c + 1] - x[c] - 8));
      }
    }
    return h + 5;
  }

  void Row(const ReportTable& t, const std::vector<std::string>& row, const QFont& font,
           const std::vector<double>& x, double h, bool header) {
    if (p_ != nullptr) {
      if (header) p_->fillRect(QRectF(kMargin, y_, Width(), h), kHeaderFill);
      p_->setFont(font);
      p_->setPen(Qt::black);
      // Cells beyond the last column edge are not drawn.
      for (std::size_t c = 0; c < row.size() && c + 1 < x.size(); ++c) {
        const bool text = c < t.text_columns;
        p_->drawText(QRectF(x[c] + 4, y_ + 2, x[c + 1] - x[c] - 8, h - 2),
                     (text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop | Qt::TextWordWrap,
                     Q(row[c]));
      }
      p_->setPen(QPen(kRule, 0.6));
      p_->drawLine(QPointF(kMargin, y_ + h), QPointF(kPageWidth - kMargin, y_ + h));
    }
    y_ += h;
  }

  // Rows that do not fit go to the next page, under the header again.
  void Table(const ReportTable& t) {
    const QFont head = ReportFont(10, true), body = ReportFont(10);
    const std::vector<double> x = Columns(t);
    const double head_h = RowHeight(t, t.header, head, x);
    // The header is placed only where the first row fits under it too, so it does not end a page
    // alone.
    const double first = t.rows.empty() ? 0 : RowHeight(t, t.rows.front(), body, x);
    Room(head_h + first);
    Row(t, t.header, head, x, head_h, true);
    for (const auto& row : t.rows) {
      const double h = RowHeight(t, row, body, x);
      // Begin is called directly instead of Room, because the header has to be drawn again right
      // after the break.
      if (y_ + h > kBottom) {
        Begin();
        Row(t, t.header, head, x, head_h, true);
      }
      Row(t, row, body, x, h, false);
    }
    y_ += 10;
  }

  void Picture(const ReportBlock& b) {
    const bool sheet = b.kind == ReportBlock::Kind::MemberSheet;
    const double height = sheet ? kSheetHeight : PictureHeight(*b.scene, b.view, Width());
    const QFont caption = ReportFont(11, true);
    // Caption and picture are kept on one page; the 8 covers the gap of 4 between them.
    Room(height + TextHeight(caption, b.text, Width()) + 8);
    Text(caption, b.text, kMargin, Width(), Qt::black);
    y_ += 4;
    if (p_ != nullptr) {
      // The shift and the clip apply to the drawing alone. They must be undone before the frame
      // below, which uses page coordinates again.
      p_->save();
      p_->translate(kMargin, y_);
      if (sheet) {
        PaintMemberSheet(*p_, *b.scene, SceneMember(*b.scene, b.member),
                         QRectF(0, 0, Width(), height));
      } else {
        PlotPicture picture;
        picture.width = static_cast<int>(Width());
        picture.height = static_cast<int>(height);
        picture.view = b.view;
        p_->setClipRect(QRectF(0, 0, Width(), height));
        PaintPicture(*p_, *b.scene, picture);
      }
      p_->restore();
      p_->setPen(QPen(kRule, 0.8));
      p_->drawRect(QRectF(kMargin, y_, Width(), height));
    }
    y_ += height + 14;
  }

  QPdfWriter& writer_;
  QPainter* p_;
  const ReportDocument& doc_;
  // total_ is 0 in the counting pass, where no footer is drawn.
  int total_ = 0, page_ = 0;
  double y_ = 0;
};

}  // namespace

QByteArray WriteCalcReportPdf(const ReportDocument& doc) {
  // Comes first because Qt needs its application object before fonts are used.
  EnsurePaintingApplication();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(96);
  writer.setPageSize(QPageSize(QPageSize::A4));
  // No margins from the writer, so that the origin is the sheet's corner and kMargin is not added
  // twice.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(QString::fromStdString(doc.title));
  writer.setCreator("spframe-tool");
  const int pages = Pages(writer, nullptr, doc, 0).Run();
  QPainter painter(&writer);
  painter.setRenderHint(QPainter::Antialiasing);
  Pages(writer, &painter, doc, pages).Run();
  // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes are
  // returned.
  painter.end();
  return bytes;
}

}  // namespace tool
