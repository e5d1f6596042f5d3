/*
 * Runs xmllint and gpsbabel as child processes, so that exported GPX files are judged by programs
 * that share no code with the writer. RunTool does the running for the other helpers and collects
 * exit code and output. GpsbabelPoints turns gpsbabel's listing into rows keyed by column name, by
 * way of CsvFields, and GpsbabelRewrite makes a second file for import tests. A tool that is
 * missing or hangs is reported as a test failure, not skipped.
 */
#pragma once

#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ostrel::test {

struct ToolRun {
    // Stays -1 if the program did not start, crashed or ran out of time, so a comparison with 0
    // fails.
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs a program of the system (xmllint, gpsbabel) to its end, in UTC.
inline ToolRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set before the start, so that times in a listing do not depend on the zone of the machine.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(WaitLimitMs()) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run: " << process.errorString().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

// The schema check of a GPX 1.1 file against the published schema.
inline ToolRun ValidateGpx(const std::string& path)
{
    // With --nonet xmllint fetches nothing from the network; the schema comes from the test data.
    return RunTool(QStringLiteral("xmllint"),
        { QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
            QStringLiteral(OSTREL_TEST_DATA_DIR "/gpx.xsd"), QString::fromStdString(path) });
}

// One row of gpsbabel's "unicsv" listing, by column name.
using CsvRow = std::map<std::string, std::string>;

// Splits at commas outside quotes: a,"b ""c"", d" gives the two fields a and b "c", d. An empty
// line gives one empty field.
inline std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// gpsbabel's listing of the waypoints ("-w"), route points ("-r") or track
// points ("-t") of a GPX file.
inline std::vector<CsvRow> GpsbabelPoints(const std::string& path, const char* kind)
{
    const ToolRun run = RunTool(QStringLiteral("gpsbabel"),
        { QString::fromLatin1(kind), QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"),
            QString::fromStdString(path), QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
            QStringLiteral("-") });
    // An EXPECT, since ASSERT works only in functions that return void.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<CsvRow> rows;
    std::vector<std::string> header;
    std::size_t start = 0;
    while (start < run.output.size()) {
        std::size_t end = run.output.find('\n', start);
        if (end == std::string::npos)
            end = run.output.size();
        const std::vector<std::string> fields = CsvFields(run.output.substr(start, end - start));
        start = end + 1;
        // The first line names the columns. CsvFields returns at least one field, so this branch
        // is taken once.
        if (header.empty()) {
            header = fields;
            continue;
        }
        CsvRow row;
        // A line shorter than the header leaves its last columns out of the row, and at() then
        // throws for them.
        for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i)
            row[header[i]] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// gpsbabel's own GPX of a GPX file.
inline void GpsbabelRewrite(const std::string& from, const std::string& to)
{
    const ToolRun run = RunTool(QStringLiteral("gpsbabel"),
        { QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), QString::fromStdString(from),
            QStringLiteral("-o"), QStringLiteral("gpx"), QStringLiteral("-F"), QString::fromStdString(to) });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

} // namespace ostrel::test
