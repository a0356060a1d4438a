// A program's own command-line options, taken out of argv before QApplication sees it.
//
// Qt's platform plugins treat some words as their own options and remove them from the
// arguments: on X11 "-name NAME" sets the window-class name, so a program that read its
// options from QApplication::arguments() would never see its "-name". Every program
// therefore hands its argv to this class first: the options it lists are taken out
// with the word after each (their value), in order; everything else, the program name
// first, is left for Qt in an argv of its own.
#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace oskra::platform {

class ProgramArguments
{
public:
    // The words of argv from the first parameter on: a listed option followed by a word
    // goes to own() with that word; any other word (and a listed option in last place,
    // which has no value) stays in Qt's argv.
    ProgramArguments(int argc, char** argv, const std::vector<std::string>& ownOptions);

    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // The program's options and values, in the order given, as the local 8-bit text of
    // the command line.
    QStringList own() const;
    const std::vector<std::string>& ownBytes() const { return m_own; }

    // What QApplication gets: these live as long as this object (QApplication keeps
    // references to both).
    int& qtArgc() { return m_qtArgc; }
    char** qtArgv() { return m_qtArgv.data(); }

private:
    std::vector<std::string> m_own;
    std::vector<char*> m_qtArgv;
    int m_qtArgc = 0;
};

} // namespace oskra::platform
