// The title's movies: found on the disc, indexed in one pass over their
// sectors, and started.
#include <cstdio>
#include <fmt/format.h>

#include "disc/image.hpp"
#include "disc/index.hpp"
#include "game/main/game_data.hpp"
#include "game/story/title_view.hpp"

namespace kq::title_view {

Result<DecodedMovie> load_movie(main::GameData& data, std::size_t index) {
    const std::optional<std::string_view> path = movie_path(index);
    if (!path) return invalid_data("no movie {}", index);
    KQ_TRY(const disc::DiscEntry entry, disc::find_file(data.index, *path));
    DecodedMovie movie;
    movie.lba = entry.lba;
    movie.sectors = static_cast<std::uint32_t>(disc::sectors_for(entry.size));
    const movie::SectorReader reader = movie::disc_sector_reader(data.image, movie.lba, movie.sectors);
    auto indexed = movie::index_str_stream(reader, movie.sectors);
    if (!indexed) return with_message(indexed.error(), fmt::format("{}: {}", *path, indexed.error().message));
    movie.index = std::move(*indexed);
    // A frame can show once the drive, at 150 sectors a second, has read the
    // sector that completes it: its start time in 1/150 s.
    movie.start_times.reserve(movie.index.frames.size());
    for (const movie::StrFrameInfo& frame : movie.index.frames) movie.start_times.push_back(frame.sector_index);
    return movie;
}

Result<MoviePlay> start_movie(main::GameData& data, std::size_t index, MovieNext next) {
    KQ_TRY(DecodedMovie movie, load_movie(data, index));
    const std::string line =
        fmt::format("Movie {}: {} frames, {} audio samples at {} Hz\n", index, movie.index.frames.size(),
                    movie.index.sample_count(), movie.index.sample_rate);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    MoviePlay play;
    play.next = std::move(next);
    play.movie = std::move(movie);
    play.number = static_cast<std::uint8_t>(index);
    return play;
}

}  // namespace kq::title_view
