/*
 * Shows the canvas beside a panel of controls, a table of values and lists of nodes and members,
 * and keeps them in step. A pick on the canvas or a row chosen in a list ends in ShowPick, which
 * fills the table; the list route also tells the canvas. Choosing a results state goes through
 * ShowState, which rebuilds scene_ in place and then has the canvas reload it. shown_report_ and
 * shown_results_ say which results the table reads, so they must change together with scene_.
 */
#include "spframe_tool/view_window.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "spframe_tool/plot_study.h"
#include "spframe_tool/tool_error.h"

namespace tool {
namespace {

const char* const kForceNames[6] = {"N [t]",    "Qy [t]",   "Qz [t]",
                                    "Mt [t m]", "My [t m]", "Mz [t m]"};
const char* const kDisplacementNames[6] = {"ux [cm]",  "uy [cm]",  "uz [cm]",
                                           "rx [rad]", "ry [rad]", "rz [rad]"};
const char* const kReactionNames[6] = {"Rx [t]",    "Ry [t]",    "Rz [t]",
                                       "RMx [t m]", "RMy [t m]", "RMz [t m]"};
const char* const kLoadNames[6] = {"Fx [t]",   "Fy [t]",   "Fz [t]",
                                   "Mx [t m]", "My [t m]", "Mz [t m]"};

// The pattern must take exactly one double, and text beyond 47 characters is cut off. The decimal
// sign follows the C locale in force.
QString Figure(const char* pattern, double value) {
  char text[48];
  std::snprintf(text, sizeof text, pattern, value);
  return QString::fromLatin1(text);
}

// The rows of the node and member lists, made on request.
class ItemList : public QAbstractTableModel {
 public:
  // Keeps a reference and reads the scene at each request, so the scene must outlive the model. A
  // row is an index into the scene's nodes or members, not their number, which lets a row serve as
  // ViewPick::index.
  ItemList(const PlotScene& scene, bool members) : scene_(scene), members_(members) {}

  int rowCount(const QModelIndex& parent) const override {
    // A flat table has no rows below an item, so a valid parent gets 0.
    if (parent.isValid()) return 0;
    return static_cast<int>(members_ ? scene_.members.size() : scene_.nodes.size());
  }
  int columnCount(const QModelIndex&) const override { return 4; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    static const char* const kMember[4] = {"member", "node i", "node j", "length [m]"};
    static const char* const kNode[4] = {"node", "X [m]", "Y [m]", "Z [m]"};
    return QString::fromLatin1((members_ ? kMember : kNode)[section]);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (members_) {
      const PlotMember& m = scene_.members[row];
      const Point3& a = scene_.nodes[static_cast<std::size_t>(m.i)].at;
      const Point3& b = scene_.nodes[static_cast<std::size_t>(m.j)].at;
      switch (index.column()) {
        case 0:
          return m.number;
        case 1:
          return scene_.nodes[static_cast<std::size_t>(m.i)].number;
        case 2:
          return scene_.nodes[static_cast<std::size_t>(m.j)].number;
        default:
          return Figure("%.3f",
                        std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                  (b[2] - a[2]) * (b[2] - a[2])));
      }
    }
    const PlotNode& n = scene_.nodes[row];
    if (index.column() == 0) return n.number;
    return Figure("%.3f", n.at[static_cast<std::size_t>(index.column() - 1)]);
  }

 private:
  const PlotScene& scene_;
  bool members_;
};

QTableView* List(const PlotScene& scene, bool members, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setModel(new ItemList(scene, members));
  // setModel does not take ownership; as a child of the view the model is deleted with it.
  view->model()->setParent(view);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(20);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setObjectName(members ? "members" : "nodes");
  return view;
}

PlotScene SceneOf(const ViewData& data) {
  PlotOptions options;
  // Missing results are passed on as a null report, whatever data.report holds.
  return BuildScene(data.model, data.has_results ? &data.report : nullptr, options, data.title);
}

}  // namespace

// data_ has to be declared ahead of scene_, because members are initialised in order of
// declaration and SceneOf reads data_. The widgets are filled before their signals are connected,
// so setting them up calls no handler.
ViewWindow::ViewWindow(std::shared_ptr<const ViewData> shown, QWidget* parent)
    : QMainWindow(parent), data_(std::move(shown)), scene_(SceneOf(*data_)) {
  setWindowTitle(QString::fromStdString(data_->title + " - spframe-tool view"));
  auto* split = new QSplitter(this);
  canvas_ = new ViewCanvas(scene_, data_->has_results, split);
  canvas_->setObjectName("canvas");
  auto* side = new QWidget(split);
  auto* column = new QVBoxLayout(side);

  state_ = new QComboBox(side);
  state_->setObjectName("state");
  // Entry 0 is the run or the bare model, and entry k is study state k - 1, which is how ShowState
  // reads the index.
  state_->addItem(data_->has_results ? "the run (femkek.txt)" : "the model alone");
  if (data_->study) {
    for (const std::string& name : StudyStateNames(*data_->study)) {
      state_->addItem(QString::fromStdString("study: " + name));
    }
  }
  state_->setEnabled(state_->count() > 1);
  column->addWidget(new QLabel("Results:", side));
  column->addWidget(state_);

  diagram_ = new QComboBox(side);
  // The order must follow the force components, since the index less 1 goes to SetDiagram: entry 0
  // gives -1 for none, and entry 5, My, gives component 4.
  diagram_->addItems({"no diagram", "N axial force", "Qy shear", "Qz shear", "Mt torsion",
                      "My bending moment", "Mz bending moment"});
  // A study enables the selector even without a run's results, since one of its states may be
  // chosen later; until then the canvas turns the choice into -1.
  diagram_->setEnabled(data_->has_results || data_->study != nullptr);
  shown_report_ = &data_->report;
  shown_results_ = data_->has_results;
  column->addWidget(new QLabel("Diagram (member axes):", side));
  column->addWidget(diagram_);

  deformation_ = new QSlider(Qt::Horizontal, side);
  // In percent of the default scale: 250 on the slider is a share of 2.5.
  deformation_->setRange(0, 400);
  deformation_->setValue(scene_.deformed ? 100 : 0);
  deformation_->setEnabled(scene_.deformed);
  scale_ = new QLabel(side);
  column->addWidget(new QLabel("Deformed shape:", side));
  column->addWidget(deformation_);
  column->addWidget(scale_);

  auto* tabs = new QTabWidget(side);
  values_ = new QTableWidget(0, 2, tabs);
  values_->setObjectName("values");
  values_->setHorizontalHeaderLabels({"quantity", "value"});
  values_->verticalHeader()->hide();
  values_->verticalHeader()->setDefaultSectionSize(22);
  values_->horizontalHeader()->setStretchLastSection(true);
  values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  node_list_ = List(scene_, false, tabs);
  member_list_ = List(scene_, true, tabs);
  tabs->addTab(values_, "Values");
  tabs->addTab(member_list_, "Members");
  tabs->addTab(node_list_, "Nodes");
  column->addWidget(tabs, 1);

  auto* buttons = new QHBoxLayout();
  auto* png = new QPushButton("Save PNG...", side);
  auto* svg = new QPushButton("Save SVG...", side);
  buttons->addWidget(png);
  buttons->addWidget(svg);
  column->addLayout(buttons);

  split->addWidget(canvas_);
  split->addWidget(side);
  split->setStretchFactor(0, 1);
  setCentralWidget(split);
  resize(1200, 800);
  split->setSizes({860, 340});

  // Called by hand because the slider got its value before the connection below.
  ShowScale(deformation_->value());
  connect(deformation_, &QSlider::valueChanged, this, [this](int value) { ShowScale(value); });
  connect(diagram_, &QComboBox::currentIndexChanged, this,
          [this](int index) { canvas_->SetDiagram(index - 1); });
  canvas_->OnPick([this](const ViewPick& pick) { ShowPick(pick); });
  connect(state_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowState(index); });
  for (QTableView* list : {member_list_, node_list_}) {
    const bool members = list == member_list_;
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, members](const QModelIndex& current) {
              // ShowPick selects a row itself, and listing_ stops that from coming back here and
              // calling ShowPick again.
              if (listing_ || !current.isValid()) return;
              const ViewPick pick{members ? ViewPick::Kind::Member : ViewPick::Kind::Node,
                                  current.row()};
              canvas_->Select(pick);
              ShowPick(pick);
            });
  }
  connect(png, &QPushButton::clicked, this, [this] { SaveAs("PNG picture (*.png)", ".png"); });
  connect(svg, &QPushButton::clicked, this, [this] { SaveAs("SVG drawing (*.svg)", ".svg"); });
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  connect(quit, &QShortcut::activated, this, &QWidget::close);
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  statusBar()->showMessage(QString::fromStdString(
      data_->note.empty() ? "click a node or member for its values" : data_->note));
  // The view's keys reach the canvas only while it has the focus.
  canvas_->setFocus();
}

ViewWindow::~ViewWindow() = default;

// Empties the table, fills it for the pick and brings the matching list row into view. A pick of
// kind None only empties the table; the lists keep their row.
void ViewWindow::ShowPick(const ViewPick& pick) {
  values_->setRowCount(0);
  QTableView* list = pick.kind == ViewPick::Kind::Member ? member_list_ : node_list_;
  if (pick.kind == ViewPick::Kind::None) return;
  if (pick.kind == ViewPick::Kind::Node) FillNode(pick.index);
  if (pick.kind == ViewPick::Kind::Member) FillMember(pick.index);
  listing_ = true;
  list->selectRow(pick.index);
  list->scrollTo(list->model()->index(pick.index, 0));
  listing_ = false;
}

void ViewWindow::AddValueRow(const QString& name, const QString& value) {
  const int r = values_->rowCount();
  values_->insertRow(r);
  values_->setItem(r, 0, new QTableWidgetItem(name));
  values_->setItem(r, 1, new QTableWidgetItem(value));
}

void ViewWindow::FillNode(std::int32_t index) {
  const PlotNode& n = scene_.nodes[static_cast<std::size_t>(index)];
  AddValueRow("node", QString::number(n.number));
  for (std::size_t k = 0; k < 3; ++k) {
    AddValueRow(QString("XYZ"[k]) + " [m]", Figure("%.3f", n.at[k]));
  }
  const Six load = NodeLoad(data_->model, n.number);
  for (std::size_t k = 0; k < 6; ++k) {
    // Loads come from the model, so they appear with or without results.
    if (load[k] != 0) AddValueRow(QString("load ") + kLoadNames[k], Figure("%.4f", load[k]));
  }
  if (!shown_results_) return;
  // The report is indexed by node number less 1, not by the scene's index: node 7 reads entry 6.
  const auto at = static_cast<std::size_t>(n.number - 1);
  for (std::size_t k = 0; k < 6; ++k) {
    AddValueRow(kDisplacementNames[k], shown_report_->reported[at][k]
                                           ? Figure("%.4e", shown_report_->displacement[at][k])
                                           : QString("free (no line)"));
  }
  // A study state's reactions are its own; the run's are the statics'.
  const auto reactions = [&](const auto& list) {
    // A node without an entry adds no rows, and within an entry an unrestrained component shows a
    // dash in place of a figure.
    for (const auto& r : list) {
      if (r.node != n.number) continue;
      for (std::size_t k = 0; k < 6; ++k) {
        AddValueRow(kReactionNames[k], r.restrained[k] ? Figure("%.4f", r.value[k]) : QString("-"));
      }
    }
  };
  // The address tells which results are shown: ShowState points shown_report_ at the run's report
  // or at state_report_.
  if (shown_report_ != &data_->report) {
    reactions(state_reactions_);
  } else {
    reactions(data_->statics.reactions);
  }
}

void ViewWindow::FillMember(std::int32_t index) {
  const PlotMember& m = scene_.members[static_cast<std::size_t>(index)];
  const PlotNode& a = scene_.nodes[static_cast<std::size_t>(m.i)];
  const PlotNode& b = scene_.nodes[static_cast<std::size_t>(m.j)];
  AddValueRow("member", QString::number(m.number));
  AddValueRow("node i", QString::number(a.number));
  AddValueRow("node j", QString::number(b.number));
  AddValueRow("length [m]", Figure("%.3f", std::sqrt((b.at[0] - a.at[0]) * (b.at[0] - a.at[0]) +
                                                     (b.at[1] - a.at[1]) * (b.at[1] - a.at[1]) +
                                                     (b.at[2] - a.at[2]) * (b.at[2] - a.at[2]))));
  AddValueRow("section",
              Figure("%g", static_cast<double>(data_->model.member.section_number(m.number))));
  if (!shown_results_) return;
  const ReportMember& forces = shown_report_->members[static_cast<std::size_t>(m.number - 1)];
  for (int end = 0; end < 2; ++end) {
    for (std::size_t k = 0; k < 6; ++k) {
      // Puts the end into the name ahead of the unit: "Mt [t m]" becomes "Mt i [t m]".
      AddValueRow(QString(kForceNames[k]).replace(" [", end == 0 ? " i [" : " j ["),
                  Figure("%.4f", forces.end[static_cast<std::size_t>(end)][k]));
    }
  }
}

void ViewWindow::ShowScale(int value) {
  // At 150 with a default scale of 200 the share is 1.5 and the label reads "scale 300 (default
  // 200)".
  const double share = value / 100.0;
  scale_->setText(scene_.deformed ? Figure("scale %g", share * scene_.scale) +
                                        Figure(" (default %g)", scene_.scale)
                                  : QString("no deformed shape"));
  canvas_->SetDeformation(share);
}

// Switches to the results of the selector's entry, then refreshes what was derived from the old
// ones. scene_ is assigned in place because the canvas and both lists hold references to it.
void ViewWindow::ShowState(int index) {
  PlotOptions options;
  if (index <= 0) {
    extras_.reset();
    shown_report_ = &data_->report;
    shown_results_ = data_->has_results;
    scene_ = BuildScene(data_->model, data_->has_results ? &data_->report : nullptr, options,
                        data_->title);
    statusBar()->showMessage(
        QString::fromStdString(data_->note.empty() ? "the run's results" : data_->note));
  } else {
    const std::string name = StudyStateNames(*data_->study)[static_cast<std::size_t>(index - 1)];
    try {
      // Loaded into a local first: when this throws InputError no member has changed yet, so the
      // return below leaves the earlier results on show and the status bar gives the reason.
      StudyState state = LoadStudyState(*data_->study, data_->study_folder, name, data_->model);
      state_report_ = std::move(state.report);
      state_reactions_ = std::move(state.reactions);
      extras_ = std::make_unique<StateExtras>(std::move(state.extras));
      // Points at what extras_ owns, so extras_ must be filled first and outlive the BuildScene
      // call.
      options.extras = extras_.get();
      options.deformed = state.deformable;
      shown_report_ = &state_report_;
      shown_results_ = true;
      scene_ = BuildScene(data_->model, &state_report_, options, data_->title);
      statusBar()->showMessage(QString::fromStdString("study: " + extras_->name));
    } catch (const InputError& e) {
      statusBar()->showMessage(QString::fromStdString(e.what()));
      return;
    }
  }
  // Reload comes before SetDiagram, which needs the new has_results_ to accept a component.
  // Without results Reload drops the component, so the selector's choice is applied again here for
  // each state.
  canvas_->Reload(shown_results_);
  canvas_->SetDiagram(diagram_->currentIndex() - 1);
  deformation_->setEnabled(scene_.deformed);
  {
    // With the signal blocked, the ShowScale call below runs once whether or not the slider moves;
    // an unchanged value would send no signal at all.
    const QSignalBlocker quiet(deformation_);
    deformation_->setValue(scene_.deformed ? 100 : 0);
  }
  ShowScale(deformation_->value());
  // The old figures and the selection belong to the results just replaced.
  values_->setRowCount(0);
  canvas_->Select({});
}

void ViewWindow::SaveAs(const char* filter, const char* extension) {
  QString path = QFileDialog::getSaveFileName(this, "Save the view", QString(), filter);
  if (path.isEmpty()) return;
  // The canvas chooses the format by the name's ending, so it must be there: from the PNG button
  // "frame" becomes "frame.png", and "frame.svg" becomes "frame.svg.png".
  if (!path.endsWith(extension, Qt::CaseInsensitive)) path += extension;
  if (!canvas_->Save(path.toStdString())) {
    QMessageBox::warning(this, "spframe-tool view", "Could not write " + path);
  }
}

}  // namespace tool
