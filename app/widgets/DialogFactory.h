#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

class QWidget;

// The dialogs the program's commands open although they belong to other
// parts of it, by name (DialogNames.h). Each part registers its dialog once,
// as a maker that builds it over a parent and the command's inputs, or as a
// runner that shows it itself; a command whose dialog is missing does nothing
// and its entry stays disabled. Inputs are plain values: a caller passes them
// in the order and with the types they were registered with, and a mismatch
// counts as a missing dialog (and is logged). GUI thread only.
class DialogFactory : public QObject
{
    Q_OBJECT
public:
    template<typename... Args> using Maker = std::function<QDialog*(QWidget* parent, Args...)>;
    template<typename... Args> using Runner = std::function<void(QWidget* parent, Args...)>;

    static DialogFactory& instance();

    // Replaces what the name had; an empty function removes it. The inputs
    // are named explicitly: addDialog<bool>(name, maker).
    template<typename... Args> void addDialog(const QString& name, std::type_identity_t<Maker<Args...>> maker)
    {
        store(name, maker ? std::any(Entry<Maker<Args...>> { std::move(maker) }) : std::any());
    }
    template<typename... Args>
    void addRunner(const QString& name, std::type_identity_t<Runner<Args...>> runner)
    {
        store(name, runner ? std::any(Entry<Runner<Args...>> { std::move(runner) }) : std::any());
    }
    void remove(const QString& name) { store(name, std::any()); }
    bool has(const QString& name) const { return entries.count(name) != 0; }
    QStringList names() const;

    // The dialog, owned by the caller; null when none is registered.
    template<typename... Args>
    std::unique_ptr<QDialog> make(const QString& name, QWidget* parent, Args... args) const
    {
        const auto* entry = find<Entry<Maker<Args...>>>(name);
        return entry ? std::unique_ptr<QDialog>(entry->call(parent, std::move(args)...)) : nullptr;
    }
    // Makes the dialog and runs it modally: its result, or -1 without one.
    template<typename... Args> int exec(const QString& name, QWidget* parent, Args... args) const
    {
        std::unique_ptr<QDialog> dialog = make<Args...>(name, parent, std::move(args)...);
        return dialog ? runModal(*dialog) : -1;
    }
    // False when no runner is registered.
    template<typename... Args> bool run(const QString& name, QWidget* parent, Args... args) const
    {
        const auto* entry = find<Entry<Runner<Args...>>>(name);
        if (!entry) return false;
        entry->call(parent, std::move(args)...);
        return true;
    }

    // How exec runs a made dialog; tests answer without showing it.
    std::function<int(QDialog& dialog)> runModal = [](QDialog& dialog) { return dialog.exec(); };

signals:
    // A name was registered, replaced or removed.
    void changed(const QString& name);

private:
    template<typename F> struct Entry
    {
        F call;
    };
    template<typename E> const E* find(const QString& name) const
    {
        const auto it = entries.find(name);
        if (it == entries.end()) return nullptr;
        const E* entry = std::any_cast<E>(&it->second);
        if (!entry) logMismatch(name);
        return entry;
    }
    void store(const QString& name, std::any entry);
    void logMismatch(const QString& name) const;

    std::map<QString, std::any> entries;
};
