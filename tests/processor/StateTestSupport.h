#pragma once
// Helpers shared by the preset-store and plug-in-state tests: temporary folders inside the
// test HOME, whole-tree snapshots to prove nothing outside a folder changed, and a way to
// make permission checks bite even when the tests run as root.
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <cstdlib>

#if JUCE_LINUX
 #include <linux/capability.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace StateTestSupport
{
// A new, uniquely named folder inside parent. mkdtemp creates it atomically, so test
// programs that ctest runs side by side can never pick the same one.
inline juce::File makeUniqueFolder (const juce::File& parent, const char* prefix)
{
    auto pattern = parent.getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);
    auto* made = ::mkdtemp (buffer.data());
    EXPECT_NE (made, nullptr);
    return made != nullptr ? juce::File (juce::CharPointer_UTF8 (made)) : juce::File();
}

// A fresh folder of the test's own, removed again at the end of the test. Not inside the
// shared test HOME: another test program may remove that one while this test runs.
struct TempFolder
{
    TempFolder()
    {
        folder = makeUniqueFolder (juce::File::getSpecialLocation (juce::File::tempDirectory), "vexa-scratch");
    }

    ~TempFolder()
    {
        // Undo any read-only marks a test left so the folder can go.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            f.setReadOnly (false, false);
        folder.setReadOnly (false, false);
        folder.deleteRecursively();
    }

    juce::File folder;
};

// Every file and folder under root, with each file's bytes: compare two of them to prove a
// tree was left exactly as it was.
inline std::map<juce::String, juce::String> snapshotTree (const juce::File& root)
{
    std::map<juce::String, juce::String> tree;

    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        juce::MemoryBlock bytes;

        if (f.existsAsFile())
            f.loadFileAsData (bytes);

        tree[f.getRelativePathFrom (root)] = f.isDirectory() ? juce::String ("<dir>") : bytes.toBase64Encoding();
    }

    return tree;
}

// Empty when both texts are equal, else the first line (or XML element) where they part.
inline juce::String firstDifference (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return {};

    juce::StringArray la, lb;
    la.addTokens (a.replace (">", ">\n"), "\n", "");
    lb.addTokens (b.replace (">", ">\n"), "\n", "");

    for (int i = 0; i < juce::jmax (la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return "item " + juce::String (i) + ":\n  " + la[i].substring (0, 300) + "\n  " + lb[i].substring (0, 300);

    return "differ";
}

// Writes text to f, creating its folder first if need be.
inline void writeFile (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text, false, false, nullptr));
}

// How many direct children of e carry the tag.
inline int countChildren (const juce::XmlElement& e, const juce::String& tag)
{
    int n = 0;
    for (auto* c : e.getChildIterator())
        n += c->getTagName() == tag ? 1 : 0;
    return n;
}

inline juce::String readBytes (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes.toBase64Encoding();
}

// Drops the calling thread's right to override file permissions (root has it), so a
// read-only folder is read-only for the code under test. Restores it on destruction.
class ScopedPermissionChecks
{
public:
    ScopedPermissionChecks()
    {
       #if JUCE_LINUX
        if (::geteuid() != 0)
        {
            active = true;
            return;
        }

        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;

        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        const int caps[] = { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER };

        for (auto cap : caps)
            reduced[cap / 32].effective &= ~(1u << (cap % 32));

        active = ::syscall (SYS_capset, &header, reduced) == 0;
        dropped = active;
       #endif
    }

    ~ScopedPermissionChecks()
    {
       #if JUCE_LINUX
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
       #endif
    }

    bool isActive() const { return active; }

private:
    bool active = false, dropped = false;
   #if JUCE_LINUX
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
   #endif
};
}
