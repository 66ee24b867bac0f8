#include "shell/About.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include "shell/Icons.h"

#ifndef TESSAROY_VERSION
#define TESSAROY_VERSION "unknown"
#endif

namespace {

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

QFrame* AddFrame(QWidget* parent, int x, int y, int w, int h, QFrame::Shadow shadow) {
  auto* frame = new QFrame(parent);
  frame->setGeometry(x, y, w, h);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(shadow);
  return frame;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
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

  ProgramName = AddLabel(this, QStringLiteral("Tessaroy"), 216, 88, 13, true);
  Version = AddLabel(this, QStringLiteral("Version %1").arg(QLatin1String(TESSAROY_VERSION)), 232, 112, 11);
  Platform = AddLabel(this,
                      QStringLiteral("%1 %2").arg(QSysInfo::kernelType(), QSysInfo::buildCpuArchitecture()),
                      232, 128, 11);

  AddLabel(this, QStringLiteral("Reads"), 16, 176, 12, true);
  AddFrame(this, 8, 200, 209, 65, QFrame::Sunken);
  AddLabel(this, QStringLiteral("PDS compressed Viking Orbiter"), 16, 216, 11);
  AddLabel(this, QStringLiteral("1 and 2 images (.imq files)"), 16, 240, 11);

  AddLabel(this, QStringLiteral("Pictures from"), 16, 272, 12, true);
  AddFrame(this, 8, 296, 209, 33, QFrame::Sunken);
  AddLabel(this, QStringLiteral("NASA Planetary Data System"), 16, 304, 11);

  AddLabel(this, QStringLiteral("Tessaroy project"), 16, 336, 11);
  QLabel* contact = AddLabel(this, QStringLiteral("tessaroy@example.org"), 16, 352, 11);
  QFont underlined = contact->font();
  underlined.setUnderline(true);
  contact->setFont(underlined);
  contact->setStyleSheet(QStringLiteral("color: #0000ff;"));
  contact->adjustSize();

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setGeometry(224, 344, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}
