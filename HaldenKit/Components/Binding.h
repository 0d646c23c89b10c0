#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>

namespace HUI {

// Carries a binding's change signal; templates cannot have signals of their own.
class BindingNotifier : public QObject
{
    Q_OBJECT
signals:
    void changed();
};

// A caller-owned value that a component reads and writes: get, set and a change signal.
// Copies share one value and one signal. set() notifies also for an equal value (a tap on the
// selected segment writes again); a component writes only what the user changed, and an owner
// that changes the value behind get() calls notifyChanged().
template<typename T>
class Binding
{
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T &)>;

    // A binding holding its own value.
    Binding() : Binding(T {}) { }
    Binding(T initial) // NOLINT(google-explicit-constructor): Binding<bool> open = false;
    {
        auto value = std::make_shared<T>(std::move(initial));
        state = std::make_shared<State>(
            [value] { return *value; }, [value](const T &next) { *value = next; });
    }
    // A binding over a value kept elsewhere (a store, a model).
    Binding(Getter get, Setter set) : state(std::make_shared<State>(std::move(get), std::move(set)))
    {
    }
    // Reads give value; writes are dropped and notify nobody.
    static Binding constant(T value)
    {
        Binding binding(std::move(value));
        binding.state->constant = true;
        return binding;
    }

    T get() const { return state->get(); }
    void set(const T &value) const
    {
        if (state->constant) {
            return;
        }
        state->set(value);
        emit state->notifier.changed();
    }
    void notifyChanged() const { emit state->notifier.changed(); }
    bool isConstant() const { return state->constant; }

    // Runs callback after every write until context is destroyed.
    QMetaObject::Connection observe(QObject *context, std::function<void()> callback) const
    {
        return QObject::connect(&state->notifier, &BindingNotifier::changed, context,
            [callback = std::move(callback)] { callback(); });
    }
    // Two bindings are the same when they share their value.
    bool sharesValueWith(const Binding &other) const { return state == other.state; }

private:
    struct State
    {
        State(Getter get, Setter set) : get(std::move(get)), set(std::move(set)) { }
        Getter get;
        Setter set;
        BindingNotifier notifier;
        bool constant = false;
    };
    std::shared_ptr<State> state;
};

} // namespace HUI
