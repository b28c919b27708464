#pragma once

// The widget that shows the 80 x 24 text screen: a picture of the screen drawn
// cell by cell from the ScreenModel (only the dirty rows, or all of it after a
// scroll), the caret of the line input, and the keys and input-method text that
// reach the line editor.

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "console/screen_model.h"
#include "console/window/window_keys.h"

namespace console {

// The caret of the line input: its cell, and whether the editor overwrites.
struct Caret {
  int column;
  int row;
  bool overwriting;
};

class ScreenWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenWidget(ScreenModel& screen);

  // The pixel size of the whole text screen: 80 cells by 24 rows of 18 pixels.
  QSize ScreenPixels() const;
  QSize CellSize() const { return QSize(cell_width_, kCellHeight); }

  // Draws what changed on the screen model into the picture and clears the
  // model's dirty rows; the widget shows it at its next paint.
  void Refresh();
  void SetCaret(std::optional<Caret> caret);

  // Called with every key or input-method text while the widget has the focus.
  void SetStrokeHandler(std::function<void(const KeyStroke&)> handler);

  bool UserClosed() const { return user_closed_; }

  static constexpr int kCellHeight = 18;

 signals:
  // The user closed the window (it is hidden at once).
  void Closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void DrawRow(int row);
  void DrawCharacter(QPainter& painter, int column, int row, int cells, const QString& glyph);
  const QString& GlyphOf(unsigned char lead, unsigned char trail);
  QRect CellsRect(int column, int row, int cells) const;
  QRect CaretRect() const;

  ScreenModel& screen_;
  QFont font_;
  int cell_width_;
  int baseline_;
  QImage picture_;
  std::uint64_t scrolls_seen_ = 0;
  std::optional<Caret> caret_;
  std::function<void(const KeyStroke&)> stroke_handler_;
  std::unordered_map<unsigned, QString> glyphs_;
  bool user_closed_ = false;
};

}  // namespace console
