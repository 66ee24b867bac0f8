/*
 * Lays out a dialog of fixed size at absolute pixel positions, with text, artwork and frames made
 * once in the constructor. Two local helpers create the labels and frames as children of the
 * dialog, so Qt deletes them with it. The labels that carry the name, version and platform get
 * object names, by which other code can find them. The OK button holds the only connection made
 * here.
 */
#include "shell/About.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include "shell/Icons.h"

namespace {

// The size is in pixels, not points, so the text keeps to the fixed layout whatever the screen's
// font scaling. adjustSize() comes after setFont() because the label's size follows from its font.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int pixel_size, bool bold = false) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  label->setFont(f);
  label->move(x, y);
  label->adjustSize();
  return label;
}

// Qt stacks later siblings above earlier ones, so each frame is made before the labels that lie
// over it.
QFrame* AddFrame(QWidget* parent, int x, int y, int w, int h, QFrame::Shadow shadow) {
  auto* frame = new QFrame(parent);
  frame->setGeometry(x, y, w, h);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(shadow);
  return frame;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About"));
  setFixedSize(329, 391);
  move(216, 108);

  AddFrame(this, 16, 8, 185, 153, QFrame::Sunken);
  auto* picture = new QLabel(this);
  picture->setGeometry(24, 16, 177, 145);
  picture->setPixmap(AboutPicture());

  AddFrame(this, 240, 40, 33, 33, QFrame::Raised);
  auto* icon = new QLabel(this);
  icon->setGeometry(240, 40, 32, 32);
  icon->setPixmap(AppIcon().pixmap(32, 32));

  AddLabel(this, QStringLiteral("Tessaroy"), 216, 88, 13, true)->setObjectName("ProgramName");
  AddLabel(this, tr("Version %1").arg(QLatin1String(TESSAROY_VERSION)), 232, 112, 11)->setObjectName("Version");
  AddLabel(this, QStringLiteral("%1 %2").arg(QSysInfo::kernelType(), QSysInfo::buildCpuArchitecture()), 232, 128, 11)
      ->setObjectName("Platform");

  AddLabel(this, tr("Reads"), 16, 176, 12, true);
  AddFrame(this, 8, 200, 209, 65, QFrame::Sunken);
  AddLabel(this, tr("PDS compressed Viking Orbiter"), 16, 216, 11);
  AddLabel(this, tr("1 and 2 images (.imq files)"), 16, 240, 11);

  AddLabel(this, tr("Pictures from"), 16, 272, 12, true);
  AddFrame(this, 8, 296, 209, 33, QFrame::Sunken);
  AddLabel(this, tr("NASA Planetary Data System"), 16, 304, 11);

  AddLabel(this, tr("Tessaroy project"), 16, 336, 11);
  // Beside the designed box: where the zoom and the keys are.
  AddLabel(this, tr("Zoom and keys: see the View and File menus"), 16, 368, 9)->setObjectName("Keys");

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("OKButton");
  ok->setGeometry(224, 344, 75, 25);
  ok->setDefault(true);
  // accept() hides the dialog and does not delete it unless WA_DeleteOnClose is set.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
