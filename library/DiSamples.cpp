// DI samples: dry recordings kept to audition mixes with. A description row
// and one blob of interleaved float32 samples, written together.

#include "library/AppStore.h"
#include "library/Rows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

// Reads the description columns alone and never touches di_sample_data, so listing long samples
// does not load their audio.
Result<std::vector<DiSample>> Library::listDiSamples(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection,
                     "SELECT id, name, source_file_name, channels, sample_rate, frames FROM di_sample "
                     "ORDER BY name, id");
        std::vector<DiSample> out;
        while (st.step()) {
            DiSample sample;
            sample.id = Id<DiSampleTag>(st.integer("id"));
            sample.name = st.text("name");
            sample.sourceFileName = st.optionalText("source_file_name");
            sample.channels = detail::int32Column(st, "channels");
            sample.sampleRate = detail::int32Column(st, "sample_rate");
            sample.frames = st.integer("frames");
            out.push_back(std::move(sample));
        }
        return out;
    });
}

// Tells a missing sample from a damaged one: no row at all is refused as gone, while a row whose
// audio is absent, in another format or of the wrong size is refused as damaged.
Result<DiSampleAudio> Library::loadDiSample(std::string_view what, Id<DiSampleTag> sample)
{
    return store->onOwnerThread(what, [&] {
        // The LEFT JOIN on di_sample_data still yields a row when the audio is missing, with
        // samples as NULL. An inner join would give no row, and the sample would be reported as
        // gone.
        Statement st(store->state.connection,
                     "SELECT di_sample.channels AS channels, di_sample.sample_rate AS sample_rate, "
                     "di_sample.frames AS frames, sample_format.code AS format, di_sample_data.samples AS samples "
                     "FROM di_sample JOIN sample_format ON sample_format.id = di_sample.format_id "
                     "LEFT JOIN di_sample_data ON di_sample_data.di_sample_id = di_sample.id "
                     "WHERE di_sample.id = :id");
        st.bind(":id", sample.value);
        if (!st.step())
            detail::refuse(Refusal::gone, "the DI sample is not in the library");
        if (st.isNull("samples") || st.text("format") != "f32le")
            detail::refuse(Refusal::damaged, "the DI sample's audio is missing or in a format the app does not read");

        DiSampleAudio audio;
        audio.channels = detail::int32Column(st, "channels");
        audio.sampleRate = detail::int32Column(st, "sample_rate");
        const std::int64_t frames = st.integer("frames");
        const auto bytes = st.blob("samples");
        // The signs are tested first, so blobHoldsFloats gets positive counts. Three stereo
        // frames, for example, call for 3 * 2 = 6 floats, which is 24 bytes.
        if (frames <= 0 || audio.channels <= 0
            || !detail::blobHoldsFloats(bytes, frames, audio.channels))
            detail::refuse(Refusal::damaged, "the DI sample: its samples do not match its length");
        // SQLite's blob memory lasts only until the statement steps on, is reset or is finalized,
        // so the result carries its own vector of floats.
        audio.samples = detail::floatsOf(bytes);
        return audio;
    });
}

Result<Id<DiSampleTag>> Library::addDiSample(std::string_view what, std::string_view name,
                                              const std::optional<std::string>& sourceFileName,
                                              std::int32_t channels, std::span<const float> samples,
                                              std::int32_t sampleRate)
{
    return store->onOwnerThread(what, [&] {
        const std::string cleaned = detail::cleanText(name, "the name");
        // Must come before the next check, which divides by channels: a count of 0 would be
        // undefined there.
        if (channels != 1 && channels != 2)
            detail::refuse(Refusal::invalid, "a DI sample is mono or stereo");
        // Refuses an incomplete last frame. Five stereo samples leave 5 % 2 = 1 and are refused;
        // six leave 0 and make 6 / 2 = 3 frames.
        if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0)
            detail::refuse(Refusal::invalid, "the samples do not make whole frames");
        const auto frames = static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(channels));

        const korvex::sql::Db& db = store->state.connection;
        // Opened after the argument checks, so bad input never starts a write. The name lookup and
        // both inserts share it, so the description and its audio are committed together.
        detail::WriteTransaction transaction(db);

        Statement taken(db, "SELECT id FROM di_sample WHERE name = :name");
        taken.bind(":name", cleaned);
        if (taken.step())
            detail::refuse(Refusal::nameTaken, "the name is taken");

        Statement row(db,
                      "INSERT INTO di_sample (name, source_file_name, format_id, channels, sample_rate, frames) "
                      "VALUES (:name, :source_file_name, :format_id, :channels, :sample_rate, :frames)");
        row.bind(":name", cleaned);
        row.bind(":source_file_name", sourceFileName);
        // The row stores the format's id rather than its code; loadDiSample joins back to the code
        // and accepts just this one.
        row.bind(":format_id", store->codeId(CodeTable::sampleFormat, "f32le"));
        row.bind(":channels", channels);
        row.bind(":sample_rate", sampleRate);
        row.bind(":frames", frames);
        row.run();
        detail::requireAudioRow(db, "di_sample");
        // Taken before the audio insert, which can change the connection's last row id. Both the
        // audio row and the returned value need the id of the di_sample row.
        const Id<DiSampleTag> id(detail::lastRowId(db));

        Statement data(db, "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (:di_sample_id, :samples)");
        data.bind(":di_sample_id", id.value);
        data.bind(":samples", samples);
        data.run();
        detail::requireAudioRow(db, "di_sample_data");

        transaction.commit();
        return id;
    });
}

// The statement names the description row alone; what happens to its di_sample_data row is decided
// by the schema, so consider both tables when changing this.
Result<Done> Library::removeDiSample(std::string_view what, Id<DiSampleTag> sample)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection, "DELETE FROM di_sample WHERE id = :id");
        st.bind(":id", sample.value);
        detail::runOnRow(store->state.connection, st, "the DI sample is not in the library");
    });
}

} // namespace tarn::library
