#pragma once
// Writes materials as material scripts in the grammar the built-in translators read, so that
// reading an exported file gives materials equal to the exported ones.
//
// Only values that differ from the engine's defaults are written (every value with
// exportDefaults). Numbers are written in the shortest form (six significant digits or more)
// that reads back to the same value. Each line is a newline, one tab per nesting level and
// the text (the text's first line has no newline before it): a material at level 0, its techniques
// at 1, passes at 2, pass properties and texture units at 3, texture unit properties at 4.
//
// Listeners are told about every material, technique, pass and texture unit:
//   MSE_PRE_WRITE (0)   before the element's header; setting the skip flag leaves the element
//                       (and everything in it) out,
//   MSE_WRITE_BEGIN (1) after its opening brace,
//   MSE_WRITE_END (2)   at the end of its body, before its closing brace,
//   MSE_POST_WRITE (3)  after its closing brace.
// What a listener writes with writeValue goes into the output exactly as given.

#include "VeskMaterial.h"

namespace Vesk
{
class MaterialSerializer
{
public:
    enum SerializeEvent
    {
        MSE_PRE_WRITE = 0,
        MSE_WRITE_BEGIN = 1,
        MSE_WRITE_END = 2,
        MSE_POST_WRITE = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void materialEventRaised(MaterialSerializer* serializer, SerializeEvent event,
                                         bool& skip, const Material* material)
        {
        }
        virtual void techniqueEventRaised(MaterialSerializer* serializer, SerializeEvent event,
                                          bool& skip, const Technique* technique)
        {
        }
        virtual void passEventRaised(MaterialSerializer* serializer, SerializeEvent event,
                                     bool& skip, const Pass* pass)
        {
        }
        virtual void textureUnitStateEventRaised(MaterialSerializer* serializer,
                                                 SerializeEvent event, bool& skip,
                                                 const TextureUnitState* textureUnit)
        {
        }
    };

    MaterialSerializer() = default;

    /// Appends the material's script to the queue (emptied first with clearQueued).
    void queueForExport(const MaterialPtr& material, bool clearQueued = false,
                        bool exportDefaults = false);
    /// Writes the queued text to a file through FileSystem::writeFileAtomically, so a failed
    /// export leaves the old file as it was; a file that cannot be written raises IOException
    /// naming it and the system's reason.
    void exportQueued(const String& fileName);
    /// Queues only this material and writes it.
    void exportMaterial(const MaterialPtr& material, const String& fileName,
                        bool exportDefaults = false);
    const String& getQueuedAsString() const { return mBuffer; }
    void clearQueue() { mBuffer.clear(); }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /// Appends the text as it stands.
    void writeValue(const String& text) { mBuffer += text; }
    /// Appends a newline, `level` tabs and the text.
    void writeAttribute(unsigned short level, const String& text);

    /// The shortest text of six or more significant digits that reads back as the value.
    static String formatReal(Real value);
    /// The word as it must be written: in quotes (with \" and \\) when it is empty or holds a
    /// blank, a brace, a quote or a comment start.
    static String formatWord(const String& word);

private:
    void writeMaterial(const Material& material);
    void writeTechnique(const Technique& technique);
    void writePass(const Pass& pass);
    void writeTextureUnit(const TextureUnitState& unit);

    /// Tells every listener; true when one of them set the skip flag.
    bool raise(SerializeEvent event, const Material* material);
    bool raise(SerializeEvent event, const Technique* technique);
    bool raise(SerializeEvent event, const Pass* pass);
    bool raise(SerializeEvent event, const TextureUnitState* unit);

    String mBuffer;
    std::vector<Listener*> mListeners;
    bool mDefaults = false;
};
} // namespace Vesk
