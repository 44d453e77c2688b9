#pragma once

#include "CoreGui/laser/CompiledGCodeBlock.h"
#include "CoreGui/laser/GCodeEmitState.h"

#include <QChar>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QStringList>

// Compiles named command blocks of the template language once and expands them
// many times (one move is one expansion). Not thread-safe: the owner serialises use.
class GCodeTemplateEngine
{
public:
    enum CommandId
    {
        Cmd_None = 0,
        Cmd_G90 = 1,
        Cmd_G91 = 2,
        Cmd_G0 = 5,
        Cmd_G1 = 6
    };
    enum
    {
        NoVariable = 20,
        FirstTextVariable = 23
    };

    GCodeTemplateEngine();
    GCodeTemplateEngine(const GCodeTemplateEngine&) = delete;
    GCodeTemplateEngine& operator=(const GCodeTemplateEngine&) = delete;

    void SetOptions(QChar commentOpenChar, QChar commentCloseChar, bool suppress, bool negate);
    void BuildTables();
    void SetBlocks(const QMap<QString, QString>& defaults, const QMap<QString, QString>& user);
    CompiledGCodeBlock CompileBlock(const QByteArray& text) const;
    QList<QByteArray> SplitItems(const QByteArray& text) const;
    // False with error set when the item does not parse; offset is the item's start in text.
    bool ParseItem(const QByteArray& item, int offset, const QByteArray& text, GCodeTemplateToken& token,
        QString& error) const;
    // A comment token split where it names a known variable ("; T{tool}"):
    // the variables are written like any other, the rest stays literal.
    void AppendCommentTokens(const GCodeTemplateToken& comment, QList<GCodeTemplateToken>& out) const;

    bool GetBlock(const QString& name, CompiledGCodeBlock& block) const;
    bool HasBlock(const QString& name) const;
    QString GetBlockText(const QString& name) const;

    bool EmitBlock(const QString& name, QByteArray& out, GCodeEmitState& state, bool force);
    bool RestoreModalState(int request, QByteArray& out, GCodeEmitState& state);
    QByteArray CommentLine(const QByteArray& latin1Text) const;
    QByteArray CommentLine(const QString& text) const;
    static QByteArray FormatNumber(float value, int decimals);

    // The escape characters are one process-wide value shared by every engine.
    static QByteArray EscapeChars();
    static void SetEscapeChars(const QString& chars);

    bool negateXY = false;
    int axisDecimals = 3;
    int powerDecimals = 1;
    QMap<QString, CompiledGCodeBlock> blocks;
    QMap<char, char> brackets;
    QByteArray openChars;
    QMap<QString, QPair<QString, QString>> blockInfo;
    QStringList blockOrder;
    QMap<QString, QString> aliases;
    QMap<QString, int> variables;
    QMap<QByteArray, int> commands;
    QChar commentOpen;
    QChar commentClose;
    bool suppressComments = false;
    bool distanceAbsolute = true;
    bool wantedDistanceAbsolute = true;
    bool unitsImperial = true;
    bool wantedUnitsImperial = true;
    int flavor = 0;

private:
    QString PositionError(const char* message, const QByteArray& text, int pos) const;
};

// Appends the expansion of a compiled block; false (nothing appended) when it did not compile.
bool ExpandGCodeTemplate(GCodeTemplateEngine& engine, const CompiledGCodeBlock& block, QByteArray& out,
    GCodeEmitState& state, bool force);
// Writes value with at most decimals places into buf (32 bytes); returns the length.
int FormatDecimal(char* buf, float value, int decimals);
