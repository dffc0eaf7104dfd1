#include "viewer_window.h"

#include <QAction>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QToolButton>
#include <QUrl>
#include <clocale>
#include <cstdio>

#include "app/frame_driver.h"
#include "viewer_widget.h"

namespace quelvar {
namespace {

constexpr int kMaxDroppedNameLength = 254;

// "LINE:COLUMN: error: message", or "error: message" for a diagnostic about the whole file.
QString DiagnosticText(const Diagnostic& d) {
  const QString text = QStringLiteral("%1: %2").arg(QString::fromLatin1(SeverityName(d.severity)),
                                                    QString::fromStdString(d.message));
  return d.line > 0 ? QStringLiteral("%1:%2: %3").arg(d.line).arg(d.column).arg(text) : text;
}

// The same with the file's path in front, as editors and compilers write it.
QString DiagnosticLine(const QString& path, const Diagnostic& d) {
  return path + (d.line > 0 ? QStringLiteral(":") : QStringLiteral(": ")) + DiagnosticText(d);
}

}  // namespace

void SetViewerSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}

void RestoreNumericLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

bool IsDroppableModelName(const QString& name) {
  if (name.size() > kMaxDroppedNameLength || name.size() < 2) {
    return false;
  }
  return name.endsWith(QStringLiteral(".x")) || name.endsWith(QStringLiteral(".X"));
}

ViewerWindow::ViewerWindow() : chooser_(&ViewerWindow::ChooseWithDialog) {
  setWindowTitle(QStringLiteral("Quelvar - Parser/Drawer"));
  setGeometry(50, 50, 1000, 700);
  setAcceptDrops(true);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(QStringLiteral("Open .x File"));
  open->setData(kOpenFileCommand);
  connect(open, &QAction::triggered, this, &ViewerWindow::OpenFromMenu);
  extendedReading_ = file->addAction(QStringLiteral("Extended Reading"));
  extendedReading_->setCheckable(true);
  extendedReading_->setChecked(
      QSettings().value(QString::fromLatin1(kExtendedReadingSetting), false).toBool());
  connect(extendedReading_, &QAction::toggled, this,
          [](bool on) { QSettings().setValue(QString::fromLatin1(kExtendedReadingSetting), on); });

  viewer_ = new ViewerWidget(this);
  setCentralWidget(viewer_);
  connect(viewer_, &ViewerWidget::escapePressed, this, &QWidget::close);

  // The diagnostics of a load: a line in the status bar, and the whole list beside the model when asked for,
  // so that the model is never covered for good.
  diagnosticsList_ = new QListWidget(this);
  diagnosticsDock_ = new QDockWidget(QStringLiteral("Diagnostics"), this);
  diagnosticsDock_->setObjectName(QStringLiteral("diagnostics"));
  diagnosticsDock_->setWidget(diagnosticsList_);
  addDockWidget(Qt::BottomDockWidgetArea, diagnosticsDock_);
  diagnosticsDock_->hide();
  statusSummary_ =
      new QLabel(QStringLiteral("Open a .x file with File > Open .x File, or drop one here"), this);
  showDiagnostics_ = new QToolButton(this);
  showDiagnostics_->setText(QStringLiteral("Diagnostics"));
  showDiagnostics_->setCheckable(true);
  showDiagnostics_->setEnabled(false);
  connect(showDiagnostics_, &QToolButton::toggled, diagnosticsDock_, &QDockWidget::setVisible);
  connect(diagnosticsDock_, &QDockWidget::visibilityChanged, showDiagnostics_, &QToolButton::setChecked);
  reopenExtended_ = new QPushButton(QStringLiteral("Open with Extended Reading"), this);
  reopenExtended_->hide();
  connect(reopenExtended_, &QPushButton::clicked, this, [this] { OpenModelPath(lastPath_, true); });
  statusBar()->addWidget(statusSummary_, 1);
  statusBar()->addPermanentWidget(reopenExtended_);
  statusBar()->addPermanentWidget(showDiagnostics_);
  viewer_->setFocus();
}

QString ViewerWindow::ChooseWithDialog(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Load and Parse .x File"));
  dialog.setNameFilters({QStringLiteral(".x Files (*.x)"), QStringLiteral("All Files (*.*)")});
  dialog.selectNameFilter(QStringLiteral(".x Files (*.x)"));
  dialog.setDefaultSuffix(QStringLiteral("x"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
  }
  return dialog.selectedFiles().first();
}

void ViewerWindow::OpenFromMenu() {
  const QString path = chooser_ ? chooser_(this) : QString();
  if (path.isEmpty()) {
    return;  // cancelled: the scene stays
  }
  OpenModelPath(path);
}

void ViewerWindow::OpenModelPath(const QString& path, bool extended) {
  const bool extendedReading = extended || extendedReading_->isChecked();
  const LoadReport report = viewer_->Open(path, ReadOptions{.extended = extendedReading});
  lastPath_ = path;
  ShowReport(path, report);
  // A file the exact reading refused, which the extended reading opens (tried in memory): say so and offer
  // it.
  const bool offer = !extendedReading && report.fileOpened && report.HasErrors() &&
                     ExtendedReadingAccepts(path.toLocal8Bit().constData());
  if (offer) {
    statusSummary_->setText(statusSummary_->text() +
                            QStringLiteral(" (the extended reading opens this file)"));
  }
  reopenExtended_->setVisible(offer);
  viewer_->setFocus();
}

void ViewerWindow::ShowReport(const QString& path, const LoadReport& report) {
  diagnosticsList_->clear();
  int errors = 0;
  int warnings = 0;
  int notes = 0;  // the extended reading's, listed but not counted as problems
  for (const Diagnostic& d : report.diagnostics) {
    const QString line = DiagnosticLine(path, d);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    auto* item = new QListWidgetItem(line, diagnosticsList_);
    item->setForeground(d.severity == Severity::Error     ? QColor(190, 30, 30)
                        : d.severity == Severity::Warning ? QColor(150, 100, 0)
                                                          : QColor(40, 90, 160));
    if (d.severity == Severity::Note) {
      ++notes;
      continue;
    }
    (d.severity == Severity::Error ? errors : warnings) += 1;
  }
  QString summary = QStringLiteral("%1: ").arg(path);
  if (errors == 0 && warnings == 0) {
    summary += QStringLiteral("loaded");
    if (notes > 0) {
      summary +=
          QStringLiteral(" with the extended reading (%1 note%2)").arg(notes).arg(notes == 1 ? "" : "s");
    }
  } else {
    summary += QStringLiteral("%1 error%2, %3 warning%4")
                   .arg(errors)
                   .arg(errors == 1 ? "" : "s")
                   .arg(warnings)
                   .arg(warnings == 1 ? "" : "s");
    const Diagnostic* first = nullptr;
    for (const Diagnostic& d : report.diagnostics) {
      if (d.severity == Severity::Note) {
        continue;
      }
      if (first == nullptr || (d.severity == Severity::Error && first->severity != Severity::Error)) {
        first = &d;
      }
    }
    if (first != nullptr) {
      summary += QStringLiteral(" - ") + DiagnosticText(*first);
    }
  }
  statusSummary_->setText(summary);
  showDiagnostics_->setEnabled(!report.diagnostics.empty());
  if (errors > 0) {
    diagnosticsDock_->show();  // a refused file says why at once; the list can be closed again
  } else if (report.diagnostics.empty()) {
    diagnosticsDock_->hide();
  }
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  }
}

void ViewerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) {
    return;
  }
  // Only the first of several dropped files is considered.
  const QString path = urls.first().toLocalFile();
  if (!IsDroppableModelName(path)) {
    statusSummary_->setText(
        path.size() > kMaxDroppedNameLength
            ? QStringLiteral("The dropped file's name is too long (%1 characters; at most 254)")
                  .arg(path.size())
            : QStringLiteral("Dropped %1: only files whose names end in .x or .X are opened").arg(path));
    return;
  }
  event->acceptProposedAction();
  OpenModelPath(path);
}

}  // namespace quelvar
