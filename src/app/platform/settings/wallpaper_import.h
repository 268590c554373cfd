// Turns a picture the user picked into the custom wallpaper pair: decoded at most 2560 pixels on
// its longer side, plus a glass copy that is narrower, darkened when bright, more saturated and
// blurred. Decoding, drawing and encoding run in a worker; the steps are public for tests.
#pragma once

#include "domain/settings/wallpaper_files.h"
#include "platform/file_open_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace tirven {

/** Bounds of a picked file in bytes (25 MiB at most). */
inline constexpr qint64 kMinWallpaperSourceBytes = 8;
inline constexpr qint64 kMaxWallpaperSourceBytes = 26'214'400;
inline constexpr int kMaxWallpaperSourceSide = 12'000;
inline constexpr qint64 kMaxWallpaperSourcePixels = 40'000'000;
inline constexpr int kMaxGlassCopyWidth = 1600;

/** The size a source of `source` pixels is decoded at: the longer side at most 2560. */
[[nodiscard]] QSize wallpaperDecodeSize(QSize source);
/** Three quarters of the picture's width, 1 to 1600. */
[[nodiscard]] int glassCopyWidth(int width);
/** The glass copy's size for a picture of `picture` pixels. */
[[nodiscard]] QSize glassCopySize(QSize picture);
/** The blur of a glass copy `width` pixels wide: 10.4 at 1920. */
[[nodiscard]] double glassBlurSigma(int width);

/** The 95th percentile of the pixels' luma (0.299 R + 0.587 G + 0.114 B), from 0 to 1. */
[[nodiscard]] double brightLuma(const QImage &image);
/** A 4 × 5 colour matrix (rows R, G, B, A; columns R, G, B, A, offset): saturation 1.9, colours × `factor`.
 */
[[nodiscard]] std::array<double, 20> glassLight(double factor);
/** The matrix applied to every pixel's straight (not premultiplied) colour; offsets in 0..255. */
[[nodiscard]] QImage applyColorMatrix(const QImage &image, const std::array<double, 20> &matrix);
/** A Gaussian blur of `sigma` in both directions; pixels beyond an edge repeat the edge. */
[[nodiscard]] QImage gaussianBlur(const QImage &image, double sigma);
/** The glass copy of a decoded picture: scaled, darkened when bright (to 0.4), saturated, blurred. */
[[nodiscard]] QImage glassCopy(const QImage &image);
/** The width field of a PNG header (bytes 16 to 19, big-endian); 0 when the bytes are too short. */
[[nodiscard]] int pngWidth(const QByteArray &png);

/**
 * The wallpaper pair made of an encoded PNG, JPEG or still WebP. FormatError with the message the
 * settings show ("Use uma imagem PNG, JPEG ou WEBP estático com até 25 MB.", "Imagem com dimensões
 * muito grandes. Use uma versão menor.", the WebP messages, "Não foi possível preparar a
 * imagem."); a picture the decoder cannot read fails with a plain Error.
 */
[[nodiscard]] QCoro::Task<WallpaperFiles> prepareWallpaper(QByteArray bytes);

/**
 * The picture at `path`, as the file dialog chose it: "Escolha uma imagem com até 25 MB." for a
 * file below 8 bytes or above 25 MiB, "A imagem mudou durante a leitura. Tente de novo." when its
 * length changed while it was read, then prepareWallpaper's refusals.
 */
[[nodiscard]] QCoro::Task<WallpaperFiles> readWallpaperFile(QString path);

/** The file types the wallpaper's file dialog offers: "Imagens PNG, JPEG e WEBP estático". */
[[nodiscard]] FileTypeGroup wallpaperFileTypes();

/** Asks `pick` for a picture and prepares it (readWallpaperFile); none when the dialog was cancelled. */
[[nodiscard]] QCoro::Task<std::optional<WallpaperFiles>> pickWallpaper(FileOpenPicker pick);

/** None when the glass copy has the width the picture calls for; else the pair with a new copy. */
[[nodiscard]] QCoro::Task<std::optional<WallpaperFiles>> refreshGlassCopy(WallpaperFiles files);

} // namespace tirven
