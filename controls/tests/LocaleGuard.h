#pragma once

#include <QLocale>

// Runs a test in a fixed default locale and puts the previous one back.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleGuard() { QLocale::setDefault(m_saved); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale m_saved;
};
