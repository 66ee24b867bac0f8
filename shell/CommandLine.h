// The viewer's command line: tessaroy [FILE], --help (with --help-all) and --version.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Describes the options and the argument to `parser`, so that --help lists them. Returns
// the --version option, which the viewer answers itself with VersionLine().
QCommandLineOption DescribeCommandLine(QCommandLineParser& parser);

// What --version prints: "tessaroy <version>".
QString VersionLine();

// argv as a list; an argument that is not UTF-8 keeps its bytes (see LocalFile.h).
QStringList NativeArguments(int argc, char* argv[]);
