/*
 * Turns the report on a loaded file into two labels: a summary of what the file is, and a warning
 * that takes up room only when something is wrong. The texts come from static functions that need
 * no widget, so other views can use the same wording. ShowReport puts them into the labels, and
 * Clear returns to the empty state in which the constructor leaves the bar.
 */
#include "shell/FileStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

#include "decode/visible_text.h"

namespace {

using tessaroy::FileProblem;
using tessaroy::ImageKind;
using tessaroy::ProblemKind;

// Gives a clause without a capital or a full stop, because Problems joins several of them into one
// sentence. What `found` and `expected` count depends on the kind: lines, records or sample sums.
QString ProblemText(const FileProblem& p) {
  switch (p.kind) {
    case ProblemKind::kNoLabel: return TFileStatus::tr("the file has no PDS label");
    case ProblemKind::kBadLayout:
      return TFileStatus::tr("the layout in the label cannot be used, so the picture is read with the Viking layout");
    case ProblemKind::kTruncated:
      return TFileStatus::tr("the file ends before the last image line (%1 of %2 lines)").arg(p.found).arg(p.expected);
    case ProblemKind::kShortRecords:
      return TFileStatus::tr("%1 of %2 image records are shorter than their line").arg(p.found).arg(p.expected);
    case ProblemKind::kLongRecords:
      return TFileStatus::tr("%1 of %2 image records are longer than their line").arg(p.found).arg(p.expected);
    case ProblemKind::kChecksumMismatch:
      // A detail marks a CHECKSUM that could not be read as a number, so there is no expected
      // value to compare with and the sums are left out.
      if (!p.detail.empty()) return TFileStatus::tr("the label's CHECKSUM is not a number");
      return TFileStatus::tr("the sample sum %1 differs from the label's CHECKSUM %2").arg(p.found).arg(p.expected);
  }
  return {};
}

}  // namespace

QString TFileStatus::KindText(ImageKind kind) {
  switch (kind) {
    case ImageKind::kVikingOrbiter1: return tr("Viking Orbiter 1");
    case ImageKind::kVikingOrbiter2: return tr("Viking Orbiter 2");
    case ImageKind::kVoyager1: return tr("Voyager 1");
    case ImageKind::kVoyager2: return tr("Voyager 2");
    case ImageKind::kOtherPds: return tr("PDS image");
    // Shares the last return with any value outside the enumeration.
    case ImageKind::kNotPds: break;
  }
  return tr("Not a PDS image");
}

TFileStatus::TFileStatus(QWidget* parent) : QWidget(parent) {
  setObjectName("FileStatus");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  info_ = new QLabel(this);
  info_->setObjectName("FileInfo");
  problems_ = new QLabel(this);
  problems_->setObjectName("FileProblems");
  problems_->setTextFormat(Qt::PlainText);
  // The warning style: dark red and bold, readable on the light and the dark palette.
  problems_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(WarningColor().name()));
  layout->addWidget(info_);
  // The stretch gives the spare width to the problems, while the summary keeps to the width it
  // needs.
  layout->addWidget(problems_, 1);
  Clear();
}

QString TFileStatus::Summary(const tessaroy::FileReport& report) {
  // The kind and the size are part of every summary. Target and time join only when present, so
  // that no separator stands beside a gap: a file with neither may read "Not a PDS image · 800 x
  // 800".
  QStringList parts{KindText(report.kind)};
  if (!report.target.empty()) parts.append(QString::fromStdString(tessaroy::VisibleText(report.target)));
  if (!report.image_time.empty()) parts.append(QString::fromStdString(tessaroy::VisibleText(report.image_time)));
  parts.append(tr("%1 x %2").arg(report.width).arg(report.height));
  return parts.join(QString::fromUtf8("  \u00B7  "));
}

QString TFileStatus::Problems(const tessaroy::FileReport& report) {
  QStringList sentences;
  for (const FileProblem& p : report.problems) sentences.append(ProblemText(p));
  // Needed before text[0] is touched below; the empty result is also what makes ShowReport hide
  // the warning label.
  if (sentences.isEmpty()) return {};
  // Two problems give, for example, "The file has no PDS label; 3 of 800 image records are shorter
  // than their line."
  QString text = sentences.join(QStringLiteral("; ")) + '.';
  text[0] = text[0].toUpper();
  return text;
}

void TFileStatus::ShowReport(const tessaroy::FileReport& report) {
  info_->setText(Summary(report));
  const QString problems = Problems(report);
  problems_->setText(problems);
  // A narrow window cuts the bar short; the pointer over it shows all of it.
  info_->setToolTip(info_->text());
  problems_->setToolTip(problems);
  problems_->setVisible(!problems.isEmpty());
}

void TFileStatus::Clear() {
  info_->clear();
  info_->setToolTip({});
  problems_->clear();
  problems_->setToolTip({});
  problems_->hide();
}

QString TFileStatus::SpacecraftText(ImageKind kind, const tessaroy::LabelFacts& facts) {
  // Only the general PDS kind takes its name from the label. The four known spacecraft keep their
  // fixed names however the label spells them, and a label without a name falls back to "PDS
  // image".
  if (kind == ImageKind::kOtherPds && !facts.spacecraft.empty()) return QString::fromStdString(facts.spacecraft);
  return KindText(kind);
}

QString TFileStatus::ExposureText(const tessaroy::LabelFacts& facts) {
  QString exposure = QString::fromStdString(facts.exposure);
  // Without a duration the result is empty even if a unit is given; without a unit the bare number
  // is returned.
  if (exposure.isEmpty() || facts.exposure_unit.empty()) return exposure;
  // "SECONDS" as "s", "MILLISECONDS" as "ms"; any other unit in lower case.
  const QString unit = QString::fromStdString(facts.exposure_unit).toLower();
  if (unit == QLatin1String("seconds") || unit == QLatin1String("second")) return exposure + QStringLiteral(" s");
  if (unit == QLatin1String("milliseconds") || unit == QLatin1String("millisecond"))
    return exposure + QStringLiteral(" ms");
  // A duration of "2" with the unit "MINUTES" ends here as "2 minutes".
  return exposure + ' ' + unit;
}

QColor TFileStatus::WarningColor() { return QColor(0xc0, 0x39, 0x2b); }
