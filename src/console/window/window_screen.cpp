#include "console/window/window_screen.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <string>

#include "console/sjis.h"

namespace console {
namespace {

// A fixed-pitch face with Japanese glyphs whose full-width characters are exactly
// two half-width cells wide: at 16 pixels its cells are 8 x 18 and the whole
// screen 640 x 432. It draws 5C as a backslash, as the files mean it.
QFont ScreenFont() {
  QFont font(QStringLiteral("VL Gothic"));
  font.setPixelSize(16);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
  font.setKerning(false);
  return font;
}

QColor ColourOfIndex(int index) {
  const Rgb rgb = ColourOf(index);
  return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

ScreenWidget::ScreenWidget(ScreenModel& screen) : screen_(screen), font_(ScreenFont()) {
  const QFontMetrics metrics(font_);
  cell_width_ = metrics.horizontalAdvance(QLatin1Char('0'));
  baseline_ = (kCellHeight - metrics.height()) / 2 + metrics.ascent();
  picture_ = QImage(ScreenPixels(), QImage::Format_RGB32);
  picture_.fill(Qt::black);
  for (int row = 0; row < kRows; ++row) DrawRow(row);
  screen_.ClearDirty();
  scrolls_seen_ = screen_.Scrolls();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  QPalette palette;
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(false);
}

QSize ScreenWidget::ScreenPixels() const {
  return QSize(kColumns * cell_width_, kRows * kCellHeight);
}

QRect ScreenWidget::CellsRect(int column, int row, int cells) const {
  return QRect(column * cell_width_, row * kCellHeight, cells * cell_width_, kCellHeight);
}

void ScreenWidget::Refresh() {
  const bool scrolled = screen_.Scrolls() != scrolls_seen_;
  for (int row = 0; row < kRows; ++row) {
    if (!scrolled && !screen_.RowDirty(row)) continue;
    DrawRow(row);
    if (!scrolled) update(CellsRect(0, row, kColumns));
  }
  if (scrolled) update();
  scrolls_seen_ = screen_.Scrolls();
  screen_.ClearDirty();
}

void ScreenWidget::SetCaret(std::optional<Caret> caret) {
  if (caret_) update(CaretRect());
  caret_ = caret;
  if (caret_) update(CaretRect());
  if (caret_) updateMicroFocus();
}

void ScreenWidget::SetStrokeHandler(std::function<void(const KeyStroke&)> handler) {
  stroke_handler_ = std::move(handler);
}

// A double-byte character (a lead byte not in the last column) is drawn across its
// two cells in the colour of its lead byte; every other byte fills one cell.
void ScreenWidget::DrawRow(int row) {
  QPainter painter(&picture_);
  painter.fillRect(CellsRect(0, row, kColumns), Qt::black);
  painter.setFont(font_);
  for (int column = 0; column < kColumns;) {
    const Cell& cell = screen_.At(column, row);
    const bool pair = IsLeadByte(cell.byte) && column + 1 < kColumns;
    const unsigned char trail = pair ? screen_.At(column + 1, row).byte : 0;
    const int cells = pair ? 2 : 1;
    if (cell.byte != ' ') {
      painter.setPen(ColourOfIndex(cell.colour));
      DrawCharacter(painter, column, row, cells, GlyphOf(cell.byte, trail));
    }
    column += cells;
  }
}

// The glyph is clipped to its cells so that no face can break the grid; a glyph
// narrower than its cells is centred in them.
void ScreenWidget::DrawCharacter(QPainter& painter, int column, int row, int cells,
                                 const QString& glyph) {
  const QRect box = CellsRect(column, row, cells);
  const int advance = QFontMetrics(font_).horizontalAdvance(glyph);
  const int left = advance < box.width() ? (box.width() - advance) / 2 : 0;
  painter.setClipRect(box);
  painter.drawText(box.left() + left, box.top() + baseline_, glyph);
  painter.setClipping(false);
}

const QString& ScreenWidget::GlyphOf(unsigned char lead, unsigned char trail) {
  const unsigned key = (static_cast<unsigned>(lead) << 8) | trail;
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  std::string bytes(1, static_cast<char>(lead));
  if (trail != 0) bytes.push_back(static_cast<char>(trail));
  return glyphs_.emplace(key, QString::fromStdString(Cp932ToUtf8(bytes))).first->second;
}

QRect ScreenWidget::CaretRect() const {
  const int column = caret_->column;
  const bool pair = column + 1 < kColumns && IsLeadByte(screen_.At(column, caret_->row).byte);
  return CellsRect(column, caret_->row, pair ? 2 : 1);
}

// The caret: a bar at the bottom of the cell while inserting, the whole cell
// inverted while overwriting.
void ScreenWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
  const QRect shown = event->rect() & picture_.rect();
  if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), picture_, shown);
  if (!caret_) return;
  const QRect caret = CaretRect();
  if (caret_->overwriting) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret, Qt::white);
  } else {
    const QColor colour = ColourOfIndex(screen_.Colour());
    painter.fillRect(caret.left(), caret.bottom() - 2, caret.width(), 3, colour);
  }
}

void ScreenWidget::keyPressEvent(QKeyEvent* event) {
  const KeyStroke stroke = StrokeOf(*event);
  if (!stroke.key && stroke.text.isEmpty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (stroke_handler_) stroke_handler_(stroke);
}

// Text composed with an input method arrives as one committed string; the
// preedit text is left to the input method's own window.
void ScreenWidget::inputMethodEvent(QInputMethodEvent* event) {
  const QString text = PrintableText(event->commitString());
  event->accept();
  if (!text.isEmpty() && stroke_handler_) stroke_handler_(KeyStroke{std::nullopt, text});
}

QVariant ScreenWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle:
      return caret_ ? QVariant(CaretRect()) : QVariant(QRect());
    case Qt::ImFont:
      return QVariant(font_);
    case Qt::ImEnabled:
      return QVariant(true);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void ScreenWidget::closeEvent(QCloseEvent* event) {
  user_closed_ = true;
  event->accept();
  emit Closed();
}

// Tab is an ignored key of the line input, not a focus move.
bool ScreenWidget::focusNextPrevChild(bool) { return false; }

}  // namespace console
