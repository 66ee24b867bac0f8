/*
 * Describes the options to a parser, builds the version text and turns argv into strings. Nothing
 * is parsed or acted on here; the caller does that with the parser it passed in.
 */
#include "shell/CommandLine.h"

#include <QCoreApplication>

#include "shell/LocalFile.h"

QCommandLineOption DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QCoreApplication::translate("CommandLine", "A viewer for the compressed Viking Orbiter and Voyager images (.imq)."));
  // "-platform" is one of Qt's options, not six letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addHelpOption();
  // Made by hand and returned, so that the caller can ask the parser whether it was given and
  // answer it.
  QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                             QCoreApplication::translate("CommandLine", "Displays version information."));
  parser.addOption(version);
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QCoreApplication::translate("CommandLine", "The .imq file to open, as File > Open would."),
      QStringLiteral("[FILE]"));
  return version;
}

QString VersionLine() { return QStringLiteral("tessaroy " TESSAROY_VERSION); }

QStringList NativeArguments(int argc, char* argv[]) {
  QStringList arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.append(PathFromNative(QByteArray(argv[i])));
  return arguments;
}
