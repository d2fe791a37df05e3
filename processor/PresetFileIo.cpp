/*
 * Reads and writes preset files through a small set of helpers whose POSIX and Windows branches
 * match in behaviour. Reads open the path first, check that what was opened is a regular file
 * within the byte cap, and read at most the cap. Writes fill a fresh temporary file beside the
 * target, then move it over the target. If any step fails, the temporary file is removed and the
 * target is not touched. Deletes refuse folders and other special entries.
 */
#include "processor/PresetFileIo.h"

#if JUCE_WINDOWS
 #include <memory>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace PresetFileIo
{
namespace
{
    juce::File temporaryFileFor (const juce::File& target)
    {
        // The random 64-bit hex suffix lets writers running at the same time each get a distinct
        // temporary name, which the exclusive create then requires.
        auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
        return target.getParentDirectory().getChildFile ("." + target.getFileName() + ".tmp-" + suffix);
    }

   #if ! JUCE_WINDOWS
    bool isLinkOrAbsent (const juce::File& file)
    {
        struct stat info;

        // lstat looks at the entry itself, not at what a link points to. A missing entry counts as
        // acceptable, because the write will create it.
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return errno == ENOENT;

        return S_ISREG (info.st_mode) || S_ISLNK (info.st_mode);
    }

    bool writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            // A write may accept fewer bytes than asked. The loop advances by what was written and
            // retries when interrupted.
            auto written = ::write (fd, data, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            data += written;
            numBytes -= (size_t) written;
        }

        return true;
    }

    void syncFolder (const juce::File& folder)
    {
        // Flushes the folder entry so the rename survives a crash. Failure here is ignored,
        // because the file itself is already complete.
        auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
   #endif
}

#if ! JUCE_WINDOWS

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents)
{
    if (file.getFullPathName().isEmpty())
        return false;

    // Non-blocking, so a pipe put in a preset's place cannot hang the caller.
    auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (uint64_t) info.st_size <= maxBytes)
    {
        juce::MemoryBlock data;
        char buffer[16384];
        ok = true;

        for (;;)
        {
            auto got = ::read (fd, buffer, sizeof (buffer));

            if (got < 0 && errno == EINTR)
                continue;

            // The cap is checked again on every chunk. With a 4 MiB cap, a file that was 4 MiB at
            // fstat time but grew while being read fails instead of being returned partly.
            if (got < 0 || data.getSize() + (size_t) got > maxBytes)
            {
                ok = false;   // unreadable, or it grew past the cap while we read
                break;
            }

            if (got == 0)
                break;

            data.append (buffer, (size_t) got);
        }

        // contents changes only on success, so a failed read leaves the caller's block as it was.
        if (ok)
            contents.swapWith (data);
    }

    ::close (fd);
    return ok;
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    auto folder = target.getParentDirectory();

    if (target.getFullPathName().isEmpty() || ! folder.isDirectory() || ! isLinkOrAbsent (target))
        return false;

    auto temp = temporaryFileFor (target);
    auto tempPath = temp.getFullPathName().toStdString();
    // O_EXCL refuses an existing temporary name rather than writing through it.
    auto fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    // fsync comes before the rename, so the target never names a file whose data is still
    // unwritten.
    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    // close is evaluated first so the descriptor is always closed, even when the write already
    // failed.
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (tempPath.c_str(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (tempPath.c_str());
        return false;
    }

    syncFolder (folder);
    return true;
}

bool deleteRegularFile (const juce::File& target)
{
    struct stat info;

    if (target.getFullPathName().isEmpty()
        || ::lstat (target.getFullPathName().toRawUTF8(), &info) != 0
        || ! (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)))
        return false;

    // unlink removes a link itself, never the file it points to.
    return ::unlink (target.getFullPathName().toRawUTF8()) == 0;
}

#else

bool isRegularFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents)
{
    if (! isRegularFile (file) || (uint64_t) file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    juce::MemoryBlock data;

    // Asking for one byte more than the cap exposes an oversized file. isExhausted rejects a file
    // that still has data left after the read.
    if (in.readIntoMemoryBlock (data, (juce::int64) maxBytes + 1) > maxBytes || ! in.isExhausted())
        return false;

    contents.swapWith (data);
    return true;
}

bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    auto folder = target.getParentDirectory();

    if (target.getFullPathName().isEmpty() || ! folder.isDirectory() || target.isDirectory())
        return false;

    auto temp = temporaryFileFor (target);
    bool ok = false;

    {
        juce::FileOutputStream out (temp);

        // A write counts as done only if the flushed stream still reports no error. The stream
        // closes at the end of this scope, before the replace.
        if (out.openedOk())
            ok = out.write (data, numBytes) && (out.flush(), out.getStatus().wasOk());
    }

    ok = ok && temp.replaceFileIn (target);

    if (! ok)
        temp.deleteFile();

    return ok;
}

bool deleteRegularFile (const juce::File& target)
{
    return isRegularFile (target) && target.deleteFile();
}

#endif
}
