#pragma once

#include "shapes/Shape.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class Translator;

// Feeds damaged copies of real files to a translator and checks that it
// comes through whole: each import gives a group, or null together with one
// of the format's error titles or a log line; nothing crashes or hangs (the
// sanitizer build catches memory faults), and the open project is the same
// before and after. Every format's tests can use it with their fixtures.
class FuzzHarness
{
public:
    using Factory = std::function<std::unique_ptr<Translator>()>;

    struct Variant
    {
        QString label;
        QByteArray bytes;
    };

    // errorTitles: the titles of the messages the format may show.
    FuzzHarness(Factory factory, QStringList errorTitles);
    ~FuzzHarness();
    FuzzHarness(const FuzzHarness&) = delete;
    FuzzHarness& operator=(const FuzzHarness&) = delete;

    // The input cut at every sixteenth of its length, and flipCopies copies
    // with one to maxFlips random bits flipped, all from the seed.
    static QList<Variant> Variants(
        const QByteArray& input, uint32_t seed, int flipCopies = 64, int maxFlips = 8);

    // Imports every variant of the input; failures are reported through the
    // test framework with the name, the seed and the variant. Returns the
    // number of variants that gave a group.
    int Run(const QString& name, const QByteArray& input, uint32_t seed);

    // Longest single import allowed, milliseconds.
    qint64 timeLimit = 10000;
    // Copies with flipped bits per input.
    int flipCopies = 64;
    // The shape type a successful import gives.
    ShapeType resultType = ShapeType::Group;
    // Formats that fail without a message or a log line (the caller says
    // "Nothing imported").
    bool silentNull = false;

private:
    struct Project;
    QByteArray ProjectSnapshot() const;

    Factory factory;
    QStringList errorTitles;
    std::unique_ptr<Project> project;
};
