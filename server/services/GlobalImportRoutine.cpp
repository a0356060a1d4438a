// $$gset^%srv(list): the global import's batch write. list is a $LIST of reference and
// value pairs; each reference must be a plain global reference with constant subscripts
// (mvalue/LiteralReference.h), so nothing from a transfer file is evaluated. Every
// reference is checked before the first node is set: a batch with a bad one writes
// nothing and raises <SUBSCRIPT> naming it. The nodes are then set in order through the
// job, exactly as a SET of each would (length limits, transactions, routine reloads).
// Answers the number of nodes written; gset^%srv("") answers 0, which clients use to learn
// that the server offers the batch write.
#include "mvalue/ListCodec.h"
#include "mvalue/LiteralReference.h"
#include "server/engine/Engine.h"
#include "server/services/Services.h"

namespace oskra::server {

namespace {

std::vector<std::string> listTexts(const std::string& list)
{
    std::optional<std::vector<mvalue::ListElementView>> elements = mvalue::splitList(list);
    if (!elements)
        throw MError("FUNCTION", "gset^%srv", "the batch is not a list");
    std::vector<std::string> texts;
    texts.reserve(elements->size());
    for (const mvalue::ListElementView& element : *elements) {
        std::optional<std::string> text = mvalue::listElementText(element);
        if (!text)
            throw MError("FUNCTION", "gset^%srv", "an element of the batch has no value");
        texts.push_back(std::move(*text));
    }
    if (texts.size() % 2 != 0)
        throw MError("FUNCTION", "gset^%srv", "a reference without its value");
    return texts;
}

} // namespace

void registerGlobalImportRoutine(Engine& engine)
{
    engine.registerNative(
        "%srv", "gset", [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            const std::vector<std::string> texts =
                listTexts(args.empty() ? std::string() : args[0].value);
            std::vector<std::string> references;
            references.reserve(texts.size() / 2);
            for (std::size_t i = 0; i < texts.size(); i += 2) {
                mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(texts[i]);
                if (!parsed.reference)
                    throw MError("SUBSCRIPT", "gset^%srv", texts[i] + ": " + parsed.error);
                references.push_back(mvalue::formatLiteralReference(*parsed.reference));
            }
            for (std::size_t i = 0; i < references.size(); ++i)
                job.setReference(references[i], texts[2 * i + 1]);
            return std::to_string(references.size());
        });
}

} // namespace oskra::server
