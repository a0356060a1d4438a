// Finding widgets the way a test names them: by objectName, below a window or among the
// application's top-level windows. The finders fail the running test (and return null)
// when the widget is not there, so a misspelled name shows as a clear failure rather than
// a crash further on.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The child of root named name, of type T.
template <class T> T* findWidget(const QObject* root, const QString& name)
{
    T* found = root ? root->findChild<T*>(name) : nullptr;
    if (!found)
        ADD_FAILURE() << "no widget named " << name.toStdString();
    return found;
}

// The visible top-level window named name, of type T.
template <class T = QWidget> T* findTopLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            if (T* typed = qobject_cast<T*>(widget))
                return typed;
        }
    }
    ADD_FAILURE() << "no visible window named " << name.toStdString();
    return nullptr;
}
