// The main window's registry of tool tabs: tab label -> tool widget, in tab
// order. The connection layer, the corpus manager's delete check and the
// Wordcloud and ChatAI tabs read it. The tools are owned by the main window
// (Qt parent); the registry only points at them.
#pragma once

#include "widgets/tool_widget.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace lexmera {

class ToolRegistry
{
public:
    using Entry = std::pair<QString, ToolWidget *>;

    // Appends the tool under its label; a label already present keeps its
    // place and takes the new tool.
    void insert(const QString &label, ToolWidget *tool)
    {
        for (Entry &entry : m_entries) {
            if (entry.first == label) {
                entry.second = tool;
                return;
            }
        }
        m_entries.emplace_back(label, tool);
    }

    // The tool under the label, nullptr when there is none.
    ToolWidget *value(const QString &label) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.first == label)
                return entry.second;
        }
        return nullptr;
    }

    bool contains(const QString &label) const { return value(label) != nullptr; }

    QStringList labels() const
    {
        QStringList result;
        for (const Entry &entry : m_entries)
            result.append(entry.first);
        return result;
    }

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace lexmera
