// ParameterListener on a real processor's parameter state, with writers on other threads.
#include "editor/widgets/ParameterListener.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include <thread>

namespace
{
// Writes a parameter by its plain value. convertTo0to1 maps the value through the parameter's own
// range, and setValueNotifyingHost then calls the parameter's listeners on the calling thread, so
// a call from a std::thread is a write from outside the message thread. The id must name a
// parameter of the state, because the returned pointer is used without a check.
void setPlain (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plain)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Collects every delivered value in order, and whether each delivery ran on the message thread.
// The flag starts true and is only ever and-ed, so one delivery from another thread clears it for
// the rest of the test.
struct Received
{
    std::vector<float> values;
    bool allOnMessageThread = true;

    // The callback captures this, so a Received must outlive the listener that holds the callback.
    // Each test declares it before the listener, and locals are destroyed in reverse order.
    std::function<void (float)> recorder()
    {
        return [this] (float v)
        {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            values.push_back (v);
        };
    }
};
}

TEST (ParameterListener, DeliversTheNewValueOfItsOwnParameterOnlyAtOnceOnTheMessageThread)
{
    VexaAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    Received received;
    ParameterListener listener (state, "distortion_type", received.recorder());

    // The size is checked straight after the write, with no pumping. When the message thread
    // itself writes, the plain value 2 (not its normalised form) must therefore reach the callback
    // inside the call.
    setPlain (state, "distortion_type", 2.0f);
    ASSERT_EQ (received.values.size(), 1u);
    EXPECT_EQ (received.values[0], 2.0f);

    // A change to another parameter of the same state must not reach this listener, so the count
    // stays at one.
    setPlain (state, "stutter_filter_type", 3.0f);
    EXPECT_EQ (received.values.size(), 1u);
    EXPECT_TRUE (received.allOnMessageThread);
}

TEST (ParameterListener, ChangesFromTheAudioThreadArriveOnTheMessageThreadEndingWithTheLastValue)
{
    VexaAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    Received received;
    ParameterListener listener (state, "distortion_type", received.recorder());

    // 2000 writes cycling 0 to 3 and then a final 1, all from a thread that is not the message
    // thread.
    std::thread audio ([&]
    {
        for (int i = 0; i < 2000; ++i)
            setPlain (state, "distortion_type", (float) (i % 4));
        setPlain (state, "distortion_type", 1.0f);
    });
    audio.join();

    // This is checked after join and before any pumping, so a value here could only have been
    // delivered on the writer's thread.
    EXPECT_TRUE (received.values.empty()) << "nothing may run on the writer's thread";
    // Pumping runs until the first delivery, then for a further fixed round with a condition that
    // never holds. That gives any deliveries still queued their turn before the last value is
    // read.
    ASSERT_TRUE (EditorTest::pumpMessagesUntil ([&] { return ! received.values.empty(); }));
    EditorTest::pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (received.allOnMessageThread);
    EXPECT_EQ (received.values.back(), 1.0f);
    // 2001 writes must collapse into fewer than ten deliveries.
    EXPECT_LT (received.values.size(), 10u) << "the latest value wins; changes are not queued one by one";
}

TEST (ParameterListener, AWriterRacingTheMessageThreadStillEndsOnTheNewestValue)
{
    VexaAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    Received received;
    ParameterListener listener (state, "stutter_filter_type", received.recorder());

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        for (int i = 0; i < 3000; ++i)
            setPlain (state, "stutter_filter_type", (float) (i % 7));
        setPlain (state, "stutter_filter_type", 5.0f);
        done = true;
    });
    // Between short rounds of pumping, the message thread writes 6 while the writer cycles 0 to 6
    // and ends on 5, so writes and deliveries from both threads interleave.
    while (! done)
    {
        setPlain (state, "stutter_filter_type", 6.0f);   // the message thread writes too
        EditorTest::pumpMessagesUntil ([] { return false; }, 1);
    }
    audio.join();
    EditorTest::pumpMessagesUntil ([] { return false; }, 50);

    ASSERT_FALSE (received.values.empty());
    // The last delivery is compared with the stored plain value rather than 5, because a
    // message-thread write of 6 may land after the writer's final 5. Either way the listener must
    // end on whichever write came last.
    EXPECT_EQ (received.values.back(), state.getRawParameterValue ("stutter_filter_type")->load());
    EXPECT_TRUE (received.allOnMessageThread);
}

TEST (ParameterListener, NothingIsDeliveredAfterDestructionEvenWhenAChangeWasPending)
{
    VexaAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    // The counter lives in a shared_ptr copied into the callback, so it stays valid for as long as
    // any copy of the callback does.
    auto calls = std::make_shared<std::atomic<int>> (0);

    auto listener = std::make_unique<ParameterListener> (state, "distortion_type", [calls] (float) { ++*calls; });
    // The write comes from another thread, so its delivery is only queued, not run, by the time
    // the listener is destroyed.
    std::thread audio ([&] { setPlain (state, "distortion_type", 3.0f); });
    audio.join();
    listener.reset();   // the delivery is still waiting in the message queue

    EditorTest::pumpMessagesUntil ([] { return false; }, 50);
    // Pumping after destruction lets the queued delivery run, and the count must still be zero.
    EXPECT_EQ (calls->load(), 0);
}

TEST (ParameterListener, DestructionWhileAnotherThreadKeepsWritingIsSafe)
{
    VexaAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    auto calls = std::make_shared<std::atomic<int>> (0);
    auto listener = std::make_unique<ParameterListener> (state, "pitch_rand_mode", [calls] (float) { ++*calls; });

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        for (int i = 0; ! stop; ++i)
            setPlain (state, "pitch_rand_mode", (float) (i % 3));
    });
    // Destruction waits for at least one delivery, so it happens while deliveries are flowing and
    // the writer is still writing.
    EditorTest::pumpMessagesUntil ([&] { return calls->load() > 0; });
    listener.reset();
    // The count taken at destruction must not grow afterwards. Pumping both while the writer runs
    // and after it stops gives any delivery queued before or during destruction its chance to show
    // up.
    const auto callsAtDestruction = calls->load();
    EditorTest::pumpMessagesUntil ([] { return false; }, 30);
    stop = true;
    audio.join();
    EditorTest::pumpMessagesUntil ([] { return false; }, 30);

    EXPECT_GT (callsAtDestruction, 0);
    EXPECT_EQ (calls->load(), callsAtDestruction);
}
