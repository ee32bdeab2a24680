#!/usr/bin/perl
# Draws the icon of d88cut.exe, a floppy disk, and writes it as a .ico file
# with 16, 32 and 48 pixel images (32-bit colour with alpha):
#   perl make-icon.pl d88cut.ico
# Drawn here from a few rectangles, so the build needs no image files.
use strict;
use warnings;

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

my @sizes = (16, 32, 48);
my @images = map { image($_) } @sizes;
my $data = pack('v v v', 0, 1, scalar @sizes);
my $offset = 6 + 16 * @sizes;
for my $i (0 .. $#sizes) {
    $data .= pack('C C C C v v V V', $sizes[$i], $sizes[$i], 0, 0, 1, 32, length($images[$i]), $offset);
    $offset += length $images[$i];
}
$data .= join '', @images;

open(my $fh, '>:raw', $out) or die "$out: $!\n";
print $fh $data or die "$out: $!\n";
close $fh or die "$out: $!\n";
