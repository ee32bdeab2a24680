#!/usr/bin/perl
# Prints a version resource, the raw VS_VERSIONINFO that
# `wrestool -x --raw -t 16 FILE.exe` writes, as plain lines that a script can
# compare: the fixed file and product versions, then one PATH=VALUE line per
# string and per translation. Fails (status not 0) on a malformed resource.
#
#   wrestool -x --raw -t 16 d88cut.exe | perl tests/windows/pe_version.pl
use strict;
use warnings;

binmode STDIN;
binmode STDOUT, ':utf8';
my $blob = do { local $/; <STDIN> };
die "pe-version: no version resource on stdin\n" unless defined $blob && length $blob >= 6;

sub align4 { return ($_[0] + 3) & ~3 }

# A NUL-terminated UTF-16LE string at $pos: the text and the position after it.
sub utf16z {
    my ($pos, $end) = @_;
    my $text = '';
    while (1) {
        die "pe-version: string runs past its node at $pos\n" if $pos + 2 > $end;
        my $unit = unpack 'v', substr($blob, $pos, 2);
        $pos += 2;
        return ($text, $pos) if $unit == 0;
        $text .= chr $unit;
    }
}

# One node: wLength, wValueLength, wType (1 text, 0 binary), the key, padding
# to 4 bytes, the value, padding, then the child nodes up to wLength.
sub node {
    my ($pos, $path) = @_;
    die "pe-version: node header past the end at $pos\n" if $pos + 6 > length $blob;
    my ($length, $value_length, $type) = unpack 'v3', substr($blob, $pos, 6);
    my $end = $pos + $length;
    die "pe-version: bad node length $length at $pos\n" if $length < 6 || $end > length $blob;
    my ($key, $p) = utf16z($pos + 6, $end);
    my $name = $path eq '' ? $key : "$path/$key";
    $p = align4($p);
    if ($key eq 'VS_VERSION_INFO') {
        # VS_FIXEDFILEINFO: signature, structure version, then the versions.
        my @fixed = unpack 'V6', substr($blob, $p, 24);
        die "pe-version: no VS_FIXEDFILEINFO signature\n" unless $fixed[0] == 0xFEEF04BD;
        printf "FileVersion(fixed)=%d.%d.%d.%d\n", $fixed[2] >> 16, $fixed[2] & 0xFFFF,
            $fixed[3] >> 16, $fixed[3] & 0xFFFF;
        printf "ProductVersion(fixed)=%d.%d.%d.%d\n", $fixed[4] >> 16, $fixed[4] & 0xFFFF,
            $fixed[5] >> 16, $fixed[5] & 0xFFFF;
        $p += $value_length;
        $name = '';
    } elsif ($type == 1 && $value_length > 0) {
        # A text value's length counts UTF-16 units, its NUL included.
        my ($text) = utf16z($p, $end);
        print "$name=$text\n";
        $p += 2 * $value_length;
    } elsif ($value_length > 0) {
        # The translations: pairs of a language and a code page.
        my @pairs = unpack 'v*', substr($blob, $p, $value_length);
        print "$name=", join(' ', map { sprintf '%04X', $_ } @pairs), "\n";
        $p += $value_length;
    }
    $p = align4($p);
    while ($p < $end) {
        $p = align4(node($p, $name));
    }
    return $end;
}

node(0, '');
