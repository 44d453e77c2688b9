/*
 * Builds text shapes on a font that is known to be loaded, lists the shapes of a page and finds
 * where two serialized documents differ. A test first asks for the family name, stops if it is
 * empty, and passes it on to the text builder. The registry entry made on the way stays for the
 * whole process, so later tests reuse it.
 */
#pragma once

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"

#include <QFontDatabase>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A system font the tests can count on, entered in the program's registry.
inline QString RegisteredSansFamily()
{
    // The lambda runs on the first call alone, which must come after the GUI application exists
    // because QFontDatabase needs it. If the font file can't be loaded, the name stays empty and
    // nothing is registered.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        const QString name = families.isEmpty() ? QString() : families.first();
        if (!name.isEmpty() && !FontRegistry::Instance().hasSystemFont(name)) {
            KXFont font;
            font.name = name;
            font.description = name;
            font.font = QFont(name);
            FontRegistry::Instance().addFont(font);
        }
        return name;
    }();
    return family;
}

// The caller owns the returned shape until it hands it to a project.
inline TextShape* MakeText(const QString& text, const QString& family, float height = 10.0f)
{
    auto* t = new TextShape;
    t->font.name = family;
    t->font.description = family;
    t->font.font = QFont(family);
    t->Height = height;
    t->SetText(text);
    return t;
}

// The first line where two documents part, for a readable failure.
inline std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray x = i < la.size() ? la[i] : QByteArray("<end>");
        const QByteArray y = i < lb.size() ? lb[i] : QByteArray("<end>");
        if (x != y)
            return "line " + std::to_string(i + 1) + ":\n  " + x.toStdString() + "\n  " + y.toStdString();
    }
    return {};
}

// A page that doesn't exist gives the same empty list as a page without shapes. The pointers still
// belong to the page.
inline QList<Shape*> PageShapes(const Project& p, int page = 0)
{
    QList<Shape*> out;
    if (const ProjectPage* pg = p.Page(page))
        for (MinNode* n = pg->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
    return out;
}
