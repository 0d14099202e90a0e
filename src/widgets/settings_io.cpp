// Control binding. Each bound control gets one small context object as its
// child that carries the connection; binding the control again disconnects
// the old context first. Only the binding's own connection is replaced: the
// control's other receivers (Qt's internal ones, the owner's handlers) stay.
#include "widgets/settings_io.h"

#include "base/get_base_names.h"
#include "widgets/term_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace lexmera {
namespace {

// Object name that marks binding contexts, so rebind can find them among a control's direct
// children and leave every other child alone.
const char kBindingName[] = "lexmera_settings_binding";

// Lives as a child of the bound control, so it is destroyed with the control; since it is also the
// connection's receiver, its destruction ends the binding's connection and no other connection of
// the control.
class BindingContext : public QObject
{
public:
    explicit BindingContext(QObject *control) : QObject(control)
    {
        setObjectName(QString::fromLatin1(kBindingName));
    }
    // Handle of the one connection this context carries, kept so rebind can disconnect exactly
    // that connection.
    QMetaObject::Connection connection;
};

// A fresh binding context for `control`, the old one disconnected first.
BindingContext *rebind(QObject *control)
{
    // Direct children only: the contexts of controls nested inside this control stay in place when
    // this control is rebound.
    const auto olds = control->findChildren<QObject *>(QString::fromLatin1(kBindingName),
                                                       Qt::FindDirectChildrenOnly);
    for (QObject *old : olds) {
        // Objects that only share the name but are not binding contexts are skipped.
        if (auto *ctx = dynamic_cast<BindingContext *>(old)) {
            QObject::disconnect(ctx->connection);
            // Unparenting at once means a further rebind before the event loop runs no longer
            // finds this context among the control's children.
            ctx->setParent(nullptr);
            // The old context may be the receiver of the signal being handled
            // right now; let the event loop delete it.
            ctx->deleteLater();
        }
    }
    return new BindingContext(control);
}

// The signal is looked up by signature at run time, so an owner of any class works; the QWidget*
// form wins when both exist, and an owner with neither gets no announcement. A null owner, such as
// a cleared QPointer, returns at once.
void emitValueChanged(QWidget *owner, QWidget *control)
{
    if (!owner)
        return;
    const QMetaObject *meta = owner->metaObject();
    int index = meta->indexOfSignal("valueChanged(QWidget*)");
    if (index >= 0) {
        meta->method(index).invoke(owner, Qt::DirectConnection, Q_ARG(QWidget *, control));
        return;
    }
    index = meta->indexOfSignal("valueChanged(QObject*)");
    if (index >= 0)
        meta->method(index).invoke(owner, Qt::DirectConnection, Q_ARG(QObject *, control));
}

// When set reports failure, the field is added with the value, so a control's first change can
// create its field.
void writeField(SettingsClass *settings, const QString &field, const QVariant &value)
{
    if (!settings->set(field, value))
        settings->addField(field, value);
}

// findChildren searches all descendants; comparing windows drops controls that sit in another
// top-level window parented under the owner, such as a dialog it holds.
template <typename Control> QList<Control *> controlsInScope(QWidget *owner)
{
    QList<Control *> out;
    const QWidget *window = owner->window();
    for (Control *c : owner->findChildren<Control *>()) {
        if (c->window() == window)
            out << c;
    }
    return out;
}

// Unnamed edits are never bound, because the name is the field key. Names containing "spinbox"
// (case-sensitive) are excluded too, so such edits are not treated as text fields of their own.
bool isBoundLineEdit(const QLineEdit *edit)
{
    const QString name = edit->objectName();
    return !name.isEmpty() && !name.contains(QLatin1String("spinbox"));
}

// Used in apply-failure messages: QVariant(QString("abc")) gives "QString 'abc'", and an invalid
// variant gives "no value".
QString describe(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("no value");
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// Only these numeric types count; bool and numeric text do not, and the as* helpers handle those
// separately.
bool isNumber(const QVariant &v)
{
    switch (static_cast<QMetaType::Type>(v.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A boolean from a bool, a number or the text "true"/"false"/"1"/"0".
std::optional<bool> asBool(const QVariant &v)
{
    // Numbers go through toBool, so 0 gives false while 2 or 0.5 give true; text is trimmed and
    // lowercased, so " TRUE " gives true, while "yes" gives nullopt.
    if (v.userType() == QMetaType::Bool || isNumber(v))
        return v.toBool();
    if (v.userType() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    return std::nullopt;
}

// An integer from an integer, a whole floating-point number or its text.
std::optional<int> asInt(const QVariant &v)
{
    // A number must be whole and within the int range: 3.0 gives 3, while 3.5 or 3e9 give nullopt.
    // Text is parsed as an integer only, so " 42 " gives 42 but "3.0" as text gives nullopt.
    bool ok = false;
    if (isNumber(v)) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) <= 2147483647.0)
            return static_cast<int>(d);
        return std::nullopt;
    }
    if (v.userType() == QMetaType::QString) {
        const int i = v.toString().trimmed().toInt(&ok);
        if (ok)
            return i;
    }
    return std::nullopt;
}

std::optional<double> asDouble(const QVariant &v)
{
    if (isNumber(v))
        return v.toDouble();
    if (v.userType() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Text for line edits, editors and combo boxes; nothing for lists and maps.
std::optional<QString> asText(const QVariant &v)
{
    // An invalid value gives empty text, so the control is cleared; a bool gives "true" or
    // "false"; any other type gives nullopt, and the control keeps its text.
    if (!v.isValid())
        return QString();
    if (v.userType() == QMetaType::QString)
        return v.toString();
    if (isNumber(v) || v.userType() == QMetaType::Bool)
        return v.toString();
    return std::nullopt;
}

// Ordered by kind, then object name, then settings class, so the std::set in setValues drops
// duplicates and the report lists its lines in sorted order.
struct Missing
{
    QString kind;
    QString objectName;
    QString settingsClass;
    bool operator<(const Missing &o) const
    {
        return std::tie(kind, objectName, settingsClass) <
               std::tie(o.kind, o.objectName, o.settingsClass);
    }
};

} // namespace

// Binding happens at construction; being a child of owner, the SettingsIO is destroyed with it,
// while the bindings live on the controls' contexts.
SettingsIO::SettingsIO(QWidget *owner, SettingsClass *settings)
    : QObject(owner), m_owner(owner), m_settings(settings),
      m_missingAreErrors(missingSettingsAreErrorsByDefault())
{
    Q_ASSERT(owner && settings);
    bindControls();
}

bool SettingsIO::missingSettingsAreErrorsByDefault()
{
    // The development-run flag is read once per process and cached; the environment variable is
    // read on every call.
    static const bool development = GetBaseNames().isDevelopmentRun();
    return development || qgetenv("LEXMERA_DEV") == "1";
}

void SettingsIO::bindControls()
{
    // Locals let the slots capture these by value instead of this, so a binding does not refer to
    // the SettingsIO object.
    QWidget *owner = m_owner;
    SettingsClass *settings = m_settings;
    // Connects `signal` of every control of a kind so that it writes
    // `value(control)` into the field of the control's name, then announces it.
    auto bindAll = [owner, settings](auto controls, auto signal, auto value) {
        for (auto *control : controls) {
            // Any previous binding of this control is disconnected first, so repeated SettingsIO
            // construction leaves one live connection per control.
            BindingContext *ctx = rebind(control);
            // The slot may fire after the owner is gone; the QPointer turns into null then, and
            // emitValueChanged skips the announcement.
            QPointer<QWidget> guardedOwner(owner);
            // With ctx as context object, the connection ends when ctx is deleted. The slot writes
            // first and announces second, so a receiver of valueChanged sees the new field value.
            ctx->connection = QObject::connect(control, signal, ctx, [=] {
                writeField(settings, control->objectName(), value(control));
                emitValueChanged(guardedOwner, control);
            });
        }
    };

    bindAll(controlsInScope<QProgressBar>(owner), &QProgressBar::valueChanged,
            [](QProgressBar *c) { return QVariant(c->value()); });
    bindAll(controlsInScope<QRadioButton>(owner), &QRadioButton::toggled,
            [](QRadioButton *c) { return QVariant(c->isChecked()); });
    // Only checkable group boxes carry a value; clicked comes from the user toggling the box, not
    // from setChecked.
    QList<QGroupBox *> groups;
    for (QGroupBox *g : controlsInScope<QGroupBox>(owner)) {
        if (g->isCheckable())
            groups << g;
    }
    bindAll(groups, &QGroupBox::clicked, [](QGroupBox *c) { return QVariant(c->isChecked()); });
    bindAll(controlsInScope<QCheckBox>(owner), &QCheckBox::toggled,
            [](QCheckBox *c) { return QVariant(c->isChecked()); });
    // qOverload selects the int overload of valueChanged; spin boxes also have a text-carrying
    // overload.
    bindAll(controlsInScope<QSpinBox>(owner), qOverload<int>(&QSpinBox::valueChanged),
            [](QSpinBox *c) { return QVariant(c->value()); });
    bindAll(controlsInScope<QDoubleSpinBox>(owner),
            qOverload<double>(&QDoubleSpinBox::valueChanged),
            [](QDoubleSpinBox *c) { return QVariant(c->value()); });
    bindAll(controlsInScope<QComboBox>(owner), &QComboBox::currentTextChanged,
            [](QComboBox *c) { return QVariant(c->currentText()); });
    // The same filter is used in setValues, so the controls that are filled match the ones that
    // are bound.
    QList<QLineEdit *> edits;
    for (QLineEdit *e : controlsInScope<QLineEdit>(owner)) {
        if (isBoundLineEdit(e))
            edits << e;
    }
    bindAll(edits, &QLineEdit::textChanged, [](QLineEdit *c) { return QVariant(c->text()); });
    bindAll(controlsInScope<QPlainTextEdit>(owner), &QPlainTextEdit::textChanged,
            [](QPlainTextEdit *c) { return QVariant(c->toPlainText()); });
    bindAll(controlsInScope<QTextEdit>(owner), &QTextEdit::textChanged,
            [](QTextEdit *c) { return QVariant(c->toPlainText()); });

    // The term list writes the list its signal carries.
    for (ListWidgetDragDropTerms *list : controlsInScope<ListWidgetDragDropTerms>(owner)) {
        // The term list writes the list its signal carries, not a value read back from the
        // control.
        BindingContext *ctx = rebind(list);
        QPointer<QWidget> guardedOwner(owner);
        ctx->connection = QObject::connect(list, &ListWidgetDragDropTerms::signalFileListChanged,
                                           ctx, [=](const QStringList &terms) {
                                               writeField(settings, list->objectName(), terms);
                                               emitValueChanged(guardedOwner, list);
                                           });
    }
}

// Once the owner is gone, there is nothing to fill; this is reported as success.
Status SettingsIO::setValues()
{
    if (!m_owner)
        return Status::success();
    QWidget *owner = m_owner;
    SettingsClass *settings = m_settings;
    // A std::set, so a control seen twice is reported once, in Missing's order.
    std::set<Missing> missing;
    QStringList applyFailures;

    // Runs `apply(control, value)` for every control of a kind, its signals
    // blocked, recording the controls without a field.
    auto fill = [&](auto controls, const QString &kind, auto apply) {
        // Each control is skipped when the settings class lacks a field of its object name; the
        // kind and the class name are kept for the report.
        for (auto *control : controls) {
            // Blocking signals keeps the bound slots from writing the value straight back and from
            // emitting valueChanged; the blocker unblocks at the end of each iteration.
            const QSignalBlocker blocker(control);
            const QString name = control->objectName();
            if (!settings->has(name)) {
                missing.insert({kind, name, settings->name()});
                continue;
            }
            apply(control, settings->get(name));
        }
    };

    // Only check boxes and spin boxes record a conversion failure; the other kinds silently keep
    // their current state when the value does not convert.
    fill(controlsInScope<QProgressBar>(owner), QStringLiteral("QProgressBar"),
         [](QProgressBar *c, const QVariant &v) {
             if (const auto i = asInt(v))
                 c->setValue(*i);
         });
    fill(controlsInScope<QRadioButton>(owner), QStringLiteral("QRadioButton"),
         [](QRadioButton *c, const QVariant &v) {
             if (const auto b = asBool(v))
                 c->setChecked(*b);
         });
    QList<QGroupBox *> groups;
    for (QGroupBox *g : controlsInScope<QGroupBox>(owner)) {
        if (g->isCheckable())
            groups << g;
    }
    fill(groups, QStringLiteral("QGroupBox"), [](QGroupBox *c, const QVariant &v) {
        if (const auto b = asBool(v))
            c->setChecked(*b);
    });
    fill(controlsInScope<QCheckBox>(owner), QStringLiteral("QCheckBox"),
         [&](QCheckBox *c, const QVariant &v) {
             if (const auto b = asBool(v)) {
                 c->setChecked(*b);
                 return;
             }
             // Failures are gathered and posted only after every control is filled, so one bad
             // value does not stop the rest.
             applyFailures << QStringLiteral("SettingsIO failed to apply QCheckBox '%1': %2")
                                  .arg(c->objectName(),
                                       QStringLiteral("expected a boolean, got ") + describe(v));
         });
    fill(controlsInScope<QSpinBox>(owner), QStringLiteral("QSpinBox"),
         [&](QSpinBox *c, const QVariant &v) {
             if (const auto i = asInt(v)) {
                 c->setValue(*i);
                 return;
             }
             applyFailures << QStringLiteral("SettingsIO failed to apply QSpinBox '%1': %2")
                                  .arg(c->objectName(),
                                       QStringLiteral("expected an integer, got ") + describe(v));
         });
    fill(controlsInScope<QDoubleSpinBox>(owner), QStringLiteral("QDoubleSpinBox"),
         [](QDoubleSpinBox *c, const QVariant &v) {
             if (const auto d = asDouble(v))
                 c->setValue(*d);
         });
    QList<QLineEdit *> edits;
    for (QLineEdit *e : controlsInScope<QLineEdit>(owner)) {
        if (isBoundLineEdit(e))
            edits << e;
    }
    fill(edits, QStringLiteral("QLineEdit"), [](QLineEdit *c, const QVariant &v) {
        if (const auto t = asText(v))
            c->setText(*t);
    });
    // The stored value is ignored here; the list is emptied and refilled from toStringList of the
    // field.
    fill(controlsInScope<ListWidgetDragDropTerms>(owner), QStringLiteral("ListWidgetDragDropTerms"),
         [settings](ListWidgetDragDropTerms *c, const QVariant &) {
             c->removeAllTerms();
             c->addTerms(settings->toStringList(c->objectName()));
         });
    fill(controlsInScope<QPlainTextEdit>(owner), QStringLiteral("QPlainTextEdit"),
         [](QPlainTextEdit *c, const QVariant &v) {
             if (const auto t = asText(v))
                 c->setPlainText(*t);
         });
    fill(controlsInScope<QTextEdit>(owner), QStringLiteral("QTextEdit"),
         [](QTextEdit *c, const QVariant &v) {
             if (const auto t = asText(v))
                 c->setText(*t);
         });
    fill(controlsInScope<QComboBox>(owner), QStringLiteral("QComboBox"),
         [](QComboBox *c, const QVariant &v) {
             if (const auto t = asText(v))
                 c->setCurrentText(*t);
         });

    // Each failure goes to the nearest status handler in the owner's window; when there is none,
    // the warning is dropped.
    for (const QString &failure : applyFailures)
        postStatusWarning(owner, failure, true);

    if (missing.empty())
        return Status::success();
    QString message = QStringLiteral("SettingsIO missing settings attributes:");
    // Each entry adds a line such as "- QSpinBox.spinBoxSize (settings: Files)".
    for (const Missing &m : missing) {
        message +=
            QStringLiteral("\n- %1.%2 (settings: %3)").arg(m.kind, m.objectName, m.settingsClass);
    }
    // The controls that have fields are already filled in both cases; only the way missing ones
    // are reported differs.
    if (m_missingAreErrors)
        return Status(makeError(message));
    postStatusWarning(owner, message, true);
    return Status::success();
}

void backupSettings(const SettingsClass &settings, SettingsSnapshot &backup_list)
{
    backup_list.clear();
    backup_list = settings.snapshot();
}

void restoreSettings(SettingsClass &settings, const SettingsSnapshot &backup_list)
{
    // A reset before any snapshot was taken leaves the settings untouched.
    if (backup_list.isEmpty())
        return;
    settings.restore(backup_list);
}

bool postStatusWarning(QObject *from, const QString &text, bool sameWindowOnly)
{
    // window stays null for a non-widget start, so then the walk never stops early and goes up to
    // the root.
    const QWidget *window = nullptr;
    if (auto *w = qobject_cast<QWidget *>(from))
        window = w->window();
    for (QObject *o = from; o; o = o->parent()) {
        // indexOfMethod matches slots and invokable methods by normalized signature; the call is
        // synchronous.
        const int index = o->metaObject()->indexOfMethod("updateStatusMessage(QString)");
        if (index >= 0) {
            o->metaObject()->method(index).invoke(
                o, Qt::DirectConnection, Q_ARG(QString, QStringLiteral("WARNING: ") + text));
            return true;
        }
        // The stop check comes after the lookup, so the window itself is still searched before the
        // walk ends.
        if (sameWindowOnly && o == window)
            break;
    }
    return false;
}

} // namespace lexmera
