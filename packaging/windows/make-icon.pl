#!/usr/bin/perl
# Draws the icon of d88cut.exe, a floppy disk, and writes it as a .ico file
# with 16, 32 and 48 pixel images (32-bit colour with alpha) and a 256 pixel
# one stored as PNG, as large icon views want it:
#   perl make-icon.pl d88cut.ico
# Drawn here from a few rectangles, so the build needs no image files.
use strict;
use warnings;
use Compress::Zlib qw(compress crc32);

my $out = shift or die "usage: $0 OUTPUT.ico\n";

my @clear = (0, 0, 0, 0);
my @body = (0x1f, 0x3a, 0x93, 255);
my @edge = (0x12, 0x22, 0x5a, 255);
my @shutter = (0xb8, 0xbe, 0xc8, 255);
my @slot = (0x30, 0x30, 0x38, 255);
my @label = (0xf4, 0xf4, 0xee, 255);
my @ink = (0x6a, 0x7a, 0xb0, 255);

# The colour at (u, v), both from 0 to 1, v downwards.
sub colour {
    my ($u, $v, $size) = @_;
    my ($lo, $hi, $notch) = (0.06, 0.94, 0.14);
    return @clear if $u < $lo || $u > $hi || $v < $lo || $v > $hi;
    # The cut corner at the top right.
    return @clear if $u - ($hi - $notch) > $v - $lo;
    my $line = 1.0 / $size;
    return @edge if $u < $lo + $line || $u > $hi - $line || $v < $lo + $line || $v > $hi - $line
        || $u - ($hi - $notch) > $v - $lo - 1.5 * $line;
    if ($u >= 0.28 && $u <= 0.72 && $v <= 0.40) {
        return @slot if $u >= 0.52 && $u <= 0.64 && $v >= 0.12 && $v <= 0.34;
        return @shutter;
    }
    if ($u >= 0.18 && $u <= 0.82 && $v >= 0.52 && $v <= $hi - $line) {
        # Two lines written on the label, where there are pixels enough.
        if ($size >= 32 && $u >= 0.26 && $u <= 0.74) {
            return @ink if abs($v - 0.64) < 0.025 || abs($v - 0.76) < 0.025;
        }
        return @label;
    }
    return @body;
}

# One image: BITMAPINFOHEADER, the BGRA rows bottom up, then the AND mask
# (all zero: the alpha channel decides), its rows padded to 32 bits.
sub image {
    my ($size) = @_;
    my $pixels = '';
    for (my $y = $size - 1; $y >= 0; --$y) {
        for my $x (0 .. $size - 1) {
            my ($r, $g, $b, $a) = colour(($x + 0.5) / $size, ($y + 0.5) / $size, $size);
            $pixels .= pack('C4', $b, $g, $r, $a);
        }
    }
    my $maskRow = int(($size + 31) / 32) * 4;
    my $mask = "\0" x ($maskRow * $size);
    my $header = pack('V l< l< v v V V l< l< V V', 40, $size, 2 * $size, 1, 32, 0,
        length($pixels) + length($mask), 0, 0, 0, 0);
    return $header . $pixels . $mask;
}

# The 256 pixel image as PNG: RGBA rows top down, each after a filter byte 0.
sub png {
    my ($size) = @_;
    my $rows = '';
    for my $y (0 .. $size - 1) {
        $rows .= "\0";
        for my $x (0 .. $size - 1) {
            $rows .= pack('C4', colour(($x + 0.5) / $size, ($y + 0.5) / $size, $size));
        }
    }
    my $chunk = sub {
        my ($type, $body) = @_;
        return pack('N', length $body) . $type . $body . pack('N', crc32($type . $body));
    };
    return "\x89PNG\r\n\x1a\n" . $chunk->('IHDR', pack('N N C C C C C', $size, $size, 8, 6, 0, 0, 0))
        . $chunk->('IDAT', compress($rows, 9)) . $chunk->('IEND', '');
}

my @sizes = (16, 32, 48, 256);
my @images = map { $_ == 256 ? png($_) : image($_) } @sizes;
my $data = pack('v v v', 0, 1, scalar @sizes);
my $offset = 6 + 16 * @sizes;
for my $i (0 .. $#sizes) {
    # A width or height of 256 is written as 0.
    my $side = $sizes[$i] % 256;
    $data .= pack('C C C C v v V V', $side, $side, 0, 0, 1, 32, length($images[$i]), $offset);
    $offset += length $images[$i];
}
$data .= join '', @images;

open(my $fh, '>:raw', $out) or die "$out: $!\n";
print $fh $data or die "$out: $!\n";
close $fh or die "$out: $!\n";
