/*
 * Builds a fixed-size dialog once, placing its widgets by hand without a layout, and refills its
 * list with label lines on each ShowLabel call.
 */
#include "shell/InfoUnit.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

TInfoBox::TInfoBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Info"));
  // A fixed dialog: the list is sized for a whole 78-character label line.
  setFixedSize(707, 476);
  move(55, 61);
  QFont dialog_font = font();
  dialog_font.setPixelSize(11);
  dialog_font.setBold(true);
  // Child widgets inherit this bold font, so the list sets its own below.
  setFont(dialog_font);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  // The list ends at y = 401, above the line at 417 and the button at 440, so a new height must
  // shift both.
  ListBox1->setGeometry(8, 8, 689, 393);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Some platforms name no fixed font; ask for any monospaced family then.
  const QFontMetrics metrics(fixed);
  // In a fixed-pitch font i and M advance equally; a difference means a proportional one came
  // back.
  if (metrics.horizontalAdvance(QLatin1Char('i')) != metrics.horizontalAdvance(QLatin1Char('M'))) {
    fixed = QFont(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
  }
  fixed.setPixelSize(14);
  fixed.setBold(false);
  ListBox1->setFont(fixed);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* bevel = new QFrame(this);
  bevel->setGeometry(8, 417, 681, 8);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);

  OKButton = new QPushButton(tr("OK"), this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(312, 440, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TInfoBox::ShowLabel(const QStringList& lines) {
  // addItems appends, so the previous label must go first.
  ListBox1->clear();
  ListBox1->addItems(lines);
}
