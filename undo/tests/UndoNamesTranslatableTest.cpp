// The names the history shows (Edit > Undo, the history dialog) must reach
// translators: every literal that can become a step's name has to be one
// that lupdate extracts. A name written as QStringLiteral, or passed through
// a local helper lupdate does not know, would stay English in every language.
//
// The check reads the sources: the bodies of the steps' DisplayName, the
// arguments of the calls that hand a name to the history, and in the steps'
// own folders the name members they initialise. Each literal there must
// appear among the texts lupdate found in the same file.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Calls whose arguments carry a step name to the history.
const QStringList NameSinks = { QStringLiteral("SetGroupName"), QStringLiteral("BeginGroup"),
    QStringLiteral("ImportShape"), QStringLiteral("ReplaceShapes"), QStringLiteral("new UndoGroup"),
    QStringLiteral("new UndoReplaceShapes"), QStringLiteral("new UndoSetShapeTransforms"),
    QStringLiteral("new UndoImportShape"), QStringLiteral("new UndoPatchBitmap"),
    QStringLiteral("BeginNamedGroup"), QStringLiteral("SelectTakingOutOfGroups"),
    QStringLiteral("ReplaceByPieces"), QStringLiteral("SelectPlannedShapes"),
    QStringLiteral("PushNamedSteps") };

// Texts lupdate extracted (sources, comments and contexts), by canonical file path.
using ExtractedTexts = QHash<QString, QSet<QString>>;

QString ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, which gives no spans and so no findings.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// Runs lupdate over the folders into a .ts file and reads it back; an empty
// result and a message when lupdate fails.
ExtractedTexts RunLupdate(const QString& root, const QStringList& folders, QString* error)
{
    // The folder is deleted with its contents when the function returns, so the .ts file must be
    // read completely before that.
    QTemporaryDir scratch;
    const QString ts = scratch.filePath(QStringLiteral("names.ts"));
    QStringList arguments
        = { QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("absolute"),
              QStringLiteral("-no-obsolete"), QStringLiteral("-extensions"), QStringLiteral("cpp,h") };
    for (const QString& folder : folders)
        arguments << QDir(root).filePath(folder);
    arguments << QStringLiteral("-ts") << ts;
    QProcess lupdate;
    // Puts error output into the same stream, so that the message below carries whatever lupdate
    // printed.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(QM_LUPDATE), arguments);
    // Waits up to two minutes. A tool that does not start ends up here as well, as there is no
    // finish to wait for.
    if (!lupdate.waitForFinished(120000) || lupdate.exitStatus() != QProcess::NormalExit
        || lupdate.exitCode() != 0) {
        *error = QStringLiteral("lupdate failed: ") + QString::fromLocal8Bit(lupdate.readAll());
        return {};
    }
    QFile file(ts);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("lupdate wrote no file");
        return {};
    }
    ExtractedTexts found;
    QXmlStreamReader xml(&file);
    // Outlives the single message: a context is named once and holds for the messages that follow
    // it.
    QString context;
    QStringList texts;
    QStringList locations;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tag = xml.name();
            if (tag == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (tag == QLatin1String("message")) {
                // The context counts as an extracted text too, since translate(\"UndoFake\",
                // \"Fake step\") has two literals in the source and both get looked up.
                texts = { context };
                locations.clear();
            } else if (tag == QLatin1String("source") || tag == QLatin1String("comment")) {
                texts << xml.readElementText();
            } else if (tag == QLatin1String("location")) {
                const QString name = xml.attributes().value(QLatin1String("filename")).toString();
                // A relative name is resolved against the folder of the .ts file, while an
                // absolute one passes unchanged. The canonical form matches the key used for the
                // lookup later.
                locations << QFileInfo(QDir(scratch.path()).absoluteFilePath(name)).canonicalFilePath();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Entered at the end of the message, when its locations and texts are all known. One
            // message can come from several files, and each of them gets the full set of texts.
            for (const QString& location : std::as_const(locations))
                for (const QString& text : std::as_const(texts))
                    found[location].insert(text);
        }
    }
    // What was read so far is still returned, so the caller has to look at the error first.
    if (xml.hasError()) *error = QStringLiteral("unreadable .ts: ") + xml.errorString();
    return found;
}

// The index just past the bracketed span that opens at or after from (the
// first '(' or '{'), skipping string and character literals and comments.
qsizetype SpanEnd(const QString& source, qsizetype from)
{
    // Round and curly brackets share one counter. In (a{b}) it goes 1, 2, 1, 0, and the span ends
    // where it returns to 0.
    int depth = 0;
    for (qsizetype i = from; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'"' || c == u'\'') {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // literal and brackets inside it are not counted.
            for (++i; i < source.size() && source[i] != c; ++i)
                if (source[i] == u'\\') ++i;
        } else if (c == u'/' && i + 1 < source.size() && source[i + 1] == u'/') {
            while (i < source.size() && source[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < source.size() && source[i + 1] == u'*') {
            const qsizetype close = source.indexOf(QLatin1String("*/"), i + 2);
            // Stops on the closing slash, and the loop's own step moves past it. An unclosed
            // comment runs to the end of the source.
            i = close < 0 ? source.size() : close + 1;
        } else if (c == u'(' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u'}') {
            if (--depth == 0) return i + 1;
        }
    }
    // The brackets never balanced, so the rest of the source counts as the span.
    return source.size();
}

// Brings a literal into the form the .ts texts have after reading. Only \\n and \\t become control
// characters; after any other backslash the next character is taken as it is, and a single one at
// the end is kept.
QString Unescape(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The literals of a span, adjacent pieces joined as the compiler joins them,
// comments left out.
QStringList Literals(const QString& span)
{
    // Comments and character literals are matched first, so quotes inside them cannot start a
    // string. Group 1 is the text of a string; group 2 takes part only if another opening quote
    // follows after nothing but white space.
    static const QRegularExpression token(
        QStringLiteral(R"re(//[^\n]*|/\*.*?\*/|'(?:[^'\\]|\\.)*'|"((?:[^"\\]|\\.)*)"(\s*(?="))?)re"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    QString pending;
    bool joining = false;
    for (auto it = token.globalMatch(span); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A comment or a character literal: consumed by the match, but not a string.
        if (m.capturedStart(1) < 0) continue;
        pending += Unescape(m.captured(1));
        // The position is tested and not the text, because group 2 may match no white space at
        // all. \"Two \" followed by \"pieces\" stays pending after the first match and is added as
        // \"Two pieces\" after the second.
        joining = m.capturedStart(2) >= 0;
        if (!joining) {
            out << pending;
            pending.clear();
        }
    }
    // Group 2 sees only the opening quote of a further piece. If that piece is never completed,
    // the text gathered so far still counts.
    if (joining) out << pending;
    return out;
}

struct Finding
{
    QString file;
    // Counted from 1, and it is the line where the call or definition starts, not that of the
    // literal.
    int line = 0;
    QString text;
};

// Every name literal of the .cpp files under the folders that lupdate did not
// extract from the same file.
std::vector<Finding> UntranslatableNames(const QString& root, const QStringList& folders, QString* error)
{
    const ExtractedTexts found = RunLupdate(root, folders, error);
    // Success is told by the error text alone, so the caller must pass in an empty string.
    if (!error->isEmpty()) return {};

    QStringList sinkPatterns;
    for (const QString& sink : NameSinks)
        sinkPatterns << QRegularExpression::escape(sink).replace(QLatin1String("\\ "), QLatin1String("\\s+"));
    // Escaping turns the space in \"new UndoGroup\" into a pattern for any white space, line
    // breaks included. The look-behind refuses a preceding word character or colon, so
    // h.SetGroupName( is taken as a call and UndoManager::SetGroupName( is not.
    const QRegularExpression sinkCall(
        QStringLiteral("(?<![\\w:])(?:%1)\\s*\\(").arg(sinkPatterns.join(u'|')));
    const QRegularExpression displayName(QStringLiteral("\\bUndo\\w*::DisplayName\\(\\)\\s*const\\b"));
    // Refuses name( after a dot, an arrow or a colon pair, which leaves the form used in a
    // constructor's initialiser list.
    const QRegularExpression nameMember(QStringLiteral("(?<![\\w:.>])name\\s*\\("));

    std::vector<Finding> findings;
    for (const QString& folder : folders) {
        QDirIterator files(QDir(root).filePath(folder), { QStringLiteral("*.cpp") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = QFileInfo(files.next()).canonicalFilePath();
            const QString relative = QDir(root).relativeFilePath(path);
            // Names made up in tests and benchmarks never reach a user, so these folders are left
            // out at whatever depth they lie.
            if (relative.contains(QLatin1String("/tests/")) || relative.contains(QLatin1String("/bench/")))
                continue;
            const QString source = ReadFile(path);
            std::vector<std::pair<qsizetype, qsizetype>> spans;
            const auto collect = [&](const QRegularExpression& start) {
                for (auto it = start.globalMatch(source); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    // Two of the patterns end on the opening bracket and SpanEnd has to see it, so
                    // the start goes back by one. The DisplayName pattern ends on const, and from
                    // there SpanEnd runs on to the opening brace of the body.
                    const qsizetype from = m.capturedEnd() - (source[m.capturedEnd() - 1] == u'(' ? 1 : 0);
                    spans.emplace_back(m.capturedStart(), SpanEnd(source, from));
                }
            };
            collect(displayName);
            collect(sinkCall);
            // The word name is too common to search for everywhere, so the member pattern is used
            // only below a folder called undo, at the top or deeper.
            const bool stepFolder
                = relative.startsWith(QLatin1String("undo/")) || relative.contains(QLatin1String("/undo/"));
            if (stepFolder) collect(nameMember);
            // A file from which lupdate took nothing gives an empty set, and then every literal in
            // its spans is reported.
            const QSet<QString> extracted = found.value(path);
            for (const auto& [begin, end] : spans) {
                for (const QString& text : Literals(source.mid(begin, end - begin)))
                    if (!extracted.contains(text))
                        findings.push_back({ relative, int(source.left(begin).count(u'\n')) + 1, text });
            }
        }
    }
    return findings;
}

QString Describe(const std::vector<Finding>& findings)
{
    QStringList lines;
    for (const Finding& f : findings)
        lines << QStringLiteral("%1:%2: \"%3\"").arg(f.file).arg(f.line).arg(f.text);
    return lines.join(u'\n');
}

TEST(UndoNamesTranslatable, LupdateFindsEveryNameTheHistoryCanShow)
{
    const QString root = QStringLiteral(QM_SOURCE_ROOT);
    QStringList folders;
    // Takes in new top-level folders without a list to maintain. Those whose name begins with
    // build are passed over.
    for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!entry.startsWith(QLatin1String("build")) && QFileInfo(QDir(root).filePath(entry)).isDir())
            folders << entry;
    // With a wrong root there would be no sources to search, and the test would pass without
    // having checked a thing.
    ASSERT_TRUE(folders.contains(QStringLiteral("undo")));
    QString error;
    const std::vector<Finding> findings = UntranslatableNames(root, folders, &error);
    // Must come before the findings are judged, because a failed run returns none and would look
    // like a success.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(findings.empty()) << "names lupdate cannot see:\n" << Describe(findings).toStdString();
}

// The check itself, on a small tree: what it must flag and what it must let pass.
TEST(UndoNamesTranslatable, TheCheckFlagsNamesOutsideTranslation)
{
    struct Case
    {
        const char* label;
        const char* folder;
        const char* code;
        QStringList flagged;
    };
    // The folder decides part of the outcome: a bare name( counts only under undo, and
    // editor/tests is skipped. In the helper case translate receives a variable, so \"Helper\" is
    // not among the extracted texts and gets flagged.
    const Case cases[] = {
        { "a plain display name", "undo",
            "QString UndoFake::DisplayName() const { return QStringLiteral(\"Fake step\"); }",
            { "Fake step" } },
        { "a translated display name", "undo",
            "QString UndoFake::DisplayName() const { return QCoreApplication::translate(\"UndoFake\", \"Fake "
            "step\", \"undo name\"); }",
            {} },
        { "a choice of names, one plain", "undo",
            "QString UndoFake::DisplayName() const {\n  return on ? "
            "QCoreApplication::translate(\"UndoFake\", "
            "\"Set\")\n            : QStringLiteral(\"Clear\"); }",
            { "Clear" } },
        { "a name member set in a step's folder", "undo",
            "UndoFake::UndoFake() : name(QStringLiteral(\"Fake array\")) {}", { "Fake array" } },
        { "a name marked for translation at use", "undo",
            "UndoFake::UndoFake() : name(QT_TRANSLATE_NOOP(\"UndoFake\", \"Fake array\")) {}", {} },
        { "a plain group name", "editor",
            "void F(UndoManager& h) { h.SetGroupName(QStringLiteral(\"Plain\")); }", { "Plain" } },
        { "a group name through a local helper lupdate does not know", "editor",
            "QString Tr(const char* t) { return QCoreApplication::translate(\"X\", t); }\n"
            "void F() { Push(new UndoImportShape(s, Tr(\"Helper\"), false)); }",
            { "Helper" } },
        { "a translated group name split over lines", "editor",
            "void F(UndoManager& h) {\n  h.SetGroupName(QCoreApplication::translate(\"F\", \"Two \"\n"
            "    \"pieces\"));\n}",
            {} },
        { "a name in a comment only", "editor",
            "void F(UndoManager& h) { h.SetGroupName(name /* \"Not a name\" */); // \"nor this\"\n}", {} },
        { "a literal outside the history's calls", "editor",
            "void F() { Log(QStringLiteral(\"Not a name\")); }", {} },
        { "the same call in a test", "editor/tests",
            "void F(UndoManager& h) { h.SetGroupName(QStringLiteral(\"Test name\")); }", {} },
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that sources of earlier cases are not searched again.
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        ASSERT_TRUE(QDir(tree.path()).mkpath(QString::fromLatin1(c.folder)));
        QFile file(QDir(tree.path()).filePath(QString::fromLatin1(c.folder) + QStringLiteral("/Fake.cpp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.code);
        // Closing writes the buffered text to disk, where lupdate, a separate process, can read
        // it.
        file.close();
        QString error;
        // Searches from the top folder, so editor/tests becomes editor and the walk does reach the
        // test file. It is then the skipping rule that keeps its name out.
        const QString topFolder = QString::fromLatin1(c.folder).section(u'/', 0, 0);
        const std::vector<Finding> findings = UntranslatableNames(tree.path(), { topFolder }, &error);
        ASSERT_TRUE(error.isEmpty()) << c.label << ": " << error.toStdString();
        QStringList texts;
        for (const Finding& f : findings)
            texts << f.text;
        EXPECT_EQ(texts, c.flagged) << c.label << "\n" << Describe(findings).toStdString();
    }
}

} // namespace
