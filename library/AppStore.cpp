#include "library/AppStore.h"

namespace tarn::library {

AppStore::AppStore(StoreState state_)
    : state(std::move(state_))
    , library(*this)
    , catalog(*this)
    , rigs(*this)
    , mixes(*this)
    , diSamples(*this)
    , packs(*this)
{
}

std::string AppStore::code(CodeTable table, std::int64_t id) const
{
    const CodeMaps& maps = state.codes.at(static_cast<std::size_t>(table));
    const auto found = maps.byId.find(id);
    if (found == maps.byId.end())
        detail::refuse(detail::Refusal::damaged, std::string("a row names an unknown ") + tableName(table));
    return found->second;
}

std::int64_t AppStore::codeId(CodeTable table, std::string_view code) const
{
    const CodeMaps& maps = state.codes.at(static_cast<std::size_t>(table));
    const auto found = maps.byCode.find(std::string(code));
    if (found == maps.byCode.end())
        detail::refuse(detail::Refusal::invalid,
                       std::string("unknown ") + tableName(table) + " '" + std::string(code) + "'");
    return found->second;
}

std::optional<std::string> AppStore::optionalCode(CodeTable table, std::optional<std::int64_t> id) const
{
    if (!id)
        return std::nullopt;
    return code(table, *id);
}

std::optional<std::int64_t> AppStore::optionalCodeId(CodeTable table, const std::optional<std::string>& code) const
{
    if (!code)
        return std::nullopt;
    return codeId(table, *code);
}

} // namespace tarn::library
